#pragma once
/// The program's three windows, created by main.

class TForm1;
class TForm2;
class TForm3;

/// The main window.
extern TForm1* Form1;
/// The drawing-box dialog.
extern TForm2* Form2;
/// The PNG-factor dialog.
extern TForm3* Form3;
