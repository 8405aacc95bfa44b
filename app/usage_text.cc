/*
 * Returns the command-line usage text: options for multisampling, the drawing area's width and
 * height, a tropical polynomial to draw and a file to open, followed by two example calls.
 */
#include "app/usage_text.h"

const std::string& UsageText() {
  // Built on the first call and kept until exit, so the returned reference stays valid; C++ makes
  // this initialisation thread-safe.
  static const std::string text =
      "Kalvendor kann die folgenden Kommandozeilen-Optionen verarbeiten:\n"
      "  Kalvendor [-m<Samples>] [-w<Breite>] [-h<Höhe>] [-p<Polynom>]\n"
      "                   [<Dateiname>]\n"
      "\n"
      "  -m<Samples>: Aktiviert Multisampling mit <Samples> Samples pro Pixel\n"
      "  -w<Breite>: Setzt die Breite der Zeichenfläche auf <Breite> Pixel\n"
      "  -h<Höhe>: Setzt die Höhe der Zeichenfläche auf <Höhe> Pixel\n"
      "  -p<Polynom>: Zeichnet nach dem Programmstart die zum tropischen Polynom\n"
      "               <Polynom> gehörige tropische Fläche\n"
      "  <Dateiname>: Öffnet nach dem Programmstart die Datei <Dateiname>\n"
      "\n"
      "Beispiele:\n"
      "  ./Kalvendor -m4 -w800 -h600 -p\"max{0,x,y,z,x+y}\"\n"
      "  ./Kalvendor -w1024 -h768 Surface.kvd\n"
      "\n";
  return text;
}
