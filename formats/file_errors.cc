/*
 * Builds the German error-dialog texts for a failed read and a failed write, quoting the file
 * name.
 */
#include "formats/file_errors.h"

std::string ReadErrorText(const std::string& fileName) {
  return "Beim Lesen aus Datei \"" + fileName + "\" ist ein Fehler aufgetreten.";
}

std::string WriteErrorText(const std::string& fileName) {
  return "Beim Schreiben in Datei \"" + fileName + "\" ist ein Fehler aufgetreten.";
}
