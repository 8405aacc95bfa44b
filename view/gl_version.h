#pragma once
/// Turns OpenGL's version text into the number the start-up check compares.

/// The first two decimal digits of VersionText read as one number ("1.2.1"
/// gives 12, "4.6.0 Mesa 22.3.6" gives 46); 0 for a null or empty text or
/// one without digits, a single digit alone for a text with only one.
int GLVersionNumber(const char* versionText);
