// Compiled for one library with KALV_PROBE_HEADER naming one header: it
// builds exactly when that library can see the header.
#include KALV_PROBE_HEADER
