// The main window: layout, start-up and the handlers of the shell itself.
#include "app/form1.h"

#include "app/command_line.h"
#include "app/display_text.h"
#include "app/usage_text.h"
#include "app/forms.h"
#include "commands/computation.h"
#include "commands/load_save_commands.h"
#include "commands/tick_jobs.h"
#include "platform/out_of_memory.h"
#include "platform/random.h"
#include "scene/state.h"
#include "surface/random_polynomial.h"
#include "view/gl_version.h"
#include "view/rotation.h"
#include "view/gl/sdl_window_gl.h"

#include <chrono>
#include <cstdio>

TForm1* Form1 = nullptr;

namespace {

/// Screen position of the main window.
constexpr int WindowLeft = 30;
constexpr int WindowTop = 30;
/// The client area below the menu bar, and the whole window.
constexpr int ClientWidth = 900;
constexpr int ClientHeight = 30;
constexpr int WindowHeight = 58;
constexpr int MenuBarHeight = WindowHeight - ClientHeight;
/// Width of the draw button; the edit line takes the rest.
constexpr int Button1Width = 80;
/// Interval of the frame timer.
constexpr unsigned FrameTimerIntervalMs = 40;
/// Oldest OpenGL version the drawing needs, as GLVersionNumber gives it.
constexpr int MinimumGLVersion = 12;

/// The theme's paddings and minimum heights are larger than the fixed
/// 900 x 58 layout allows; these rules shrink them to fit.
constexpr char CompactCss[] = R"css(
window.kalv-main { font-family: "MS Sans Serif", Sans; font-size: 11px; }
window.kalv-main menubar { padding: 0; margin: 0; min-height: 0; border: none; }
window.kalv-main menubar > menuitem { padding: 0 6px; margin: 0; min-height: 0; }
window.kalv-main entry, window.kalv-main button {
  font-family: Sans; font-size: 14px; min-height: 0; margin: 0;
}
window.kalv-main entry { padding: 0 4px; }
window.kalv-main button { padding: 0 4px; }
)css";

}  // namespace

TForm1::TForm1(const std::vector<std::string>& params) {
  Form1 = this;
  set_title("Kalvendor");
  set_resizable(false);
  move(WindowLeft, WindowTop);
  ApplyCompactStyle();

  BuildMenu();
  MainMenu1.set_size_request(ClientWidth, MenuBarHeight);
  MainBox.pack_start(MainMenu1, Gtk::PACK_SHRINK);

  ClientArea.set_size_request(ClientWidth, ClientHeight);
  Edit1.set_text(kStartPolynomial);
  Edit1.set_size_request(ClientWidth - Button1Width, ClientHeight);
  Button1.set_label("Zeichne");
  Button1.set_size_request(Button1Width, ClientHeight);
  ClientArea.put(Edit1, 0, 0);
  ClientArea.put(Button1, ClientWidth - Button1Width, 0);
  MainBox.pack_start(ClientArea, Gtk::PACK_SHRINK);
  add(MainBox);

  // No exception may leave a handler or the timer: GLib would end the
  // process (RunCatchingFailures, platform/out_of_memory.h).
  Edit1.signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        bool handled = false;
        RunCatchingFailures([&] { handled = Edit1KeyPress(key); });
        return handled;
      },
      false);
  Button1.signal_clicked().connect([this] { RunCatchingFailures([this] { Button1Click(); }); });
  signal_delete_event().connect([this](GdkEventAny*) {
    FormClose();
    return true;
  });
  signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>&) {
    FormPaint();
    return false;
  });

  ApplyOpenDialogSettings(OpenDialog1);
  ApplySaveDialogSettings(SaveDialog1);
  // The out-of-memory dialog of a drag step or a frame shows once the tick
  // has ended, so that the ticks go on (drawing, answering) while it is open.
  SetOutOfMemoryDialogPoster(
      [](std::function<void()> show) { Glib::signal_idle().connect_once(std::move(show)); });

  Timer1 = Glib::signal_timeout().connect(
      [this] {
        Timer1Timer();
        return true;
      },
      FrameTimerIntervalMs);

  show_all_children();
  set_focus(Edit1);
  FormCreate(params);
}

TForm1::~TForm1() {
  Timer1.disconnect();
  FormDestroy();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ApplyCompactStyle() {
  auto css = Gtk::CssProvider::create();
  css->load_from_data(CompactCss);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  get_style_context()->add_class("kalv-main");
}

void TForm1::BuildMenu() {
  auto entry = [](Gtk::Menu& menu, Gtk::MenuItem& item, const char* caption, auto handler) {
    item.set_label(caption);
    item.signal_activate().connect(handler);
    menu.append(item);
  };
  auto top = [this](Gtk::MenuItem& item, const char* caption, Gtk::Menu& menu) {
    item.set_label(caption);
    item.set_submenu(menu);
    MainMenu1.append(item);
  };
  auto bind = [this](void (TForm1::*handler)()) {
    return [this, handler] { RunCatchingFailures([this, handler] { (this->*handler)(); }); };
  };

  top(MenuItem2, "Datei", DateiMenu);
  entry(DateiMenu, MenuItem6, "Laden", bind(&TForm1::Laden1Click));
  entry(DateiMenu, MenuItem7, "Speichern", bind(&TForm1::Speichern1Click));
  entry(DateiMenu, MenuItem1, "Programm beenden", bind(&TForm1::MenuItem1Click));

  top(MenuItem3, "Extras", ExtrasMenu);
  entry(ExtrasMenu, MenuItem11, "Zufällige Grad-2-Hyperfläche",
        bind(&TForm1::ZuflligeHyperflche1Click));
  entry(ExtrasMenu, MenuItem10, "Zufällige Grad-3-Hyperfläche",
        bind(&TForm1::ZuflligeGrad3Hyperflche1Click));
  entry(ExtrasMenu, MenuItem8, "Zeichenbereich ändern", bind(&TForm1::Einstellungen1Click));
  entry(ExtrasMenu, MenuItem33, "PNG-Einstellungen ändern", bind(&TForm1::MenuItem33Click));
  MenuItem30.set_label("Farbschema ändern");
  MenuItem30.set_submenu(FarbschemaMenu);
  ExtrasMenu.append(MenuItem30);
  entry(FarbschemaMenu, MenuItem31, "Zeichenfarbe wählen", bind(&TForm1::MenuItem31Click));
  entry(FarbschemaMenu, MenuItem32, "Hintergrundfarbe wählen", bind(&TForm1::MenuItem32Click));
  entry(ExtrasMenu, MenuItem9, "Achsen zeigen", bind(&TForm1::MenuItem9Click));
  entry(ExtrasMenu, MenuItem29, "Tiefenpuffer deaktivieren", bind(&TForm1::MenuItem29Click));

  top(MenuItem4, "Transparenz", TransparenzMenu);
  entry(TransparenzMenu, MenuItem12, "Transparenz=0.0", bind(&TForm1::Transparenz01Click));
  entry(TransparenzMenu, MenuItem13, "Transparenz=0.1", bind(&TForm1::Transparenz011Click));
  entry(TransparenzMenu, MenuItem14, "Transparenz=0.2", bind(&TForm1::Transparenz021Click));
  entry(TransparenzMenu, MenuItem15, "Transparenz=0.3", bind(&TForm1::Transparenz031Click));
  entry(TransparenzMenu, MenuItem16, "Transparenz=0.4", bind(&TForm1::Transparenz041Click));
  entry(TransparenzMenu, MenuItem17, "Transparenz=0.5", bind(&TForm1::Transparenz051Click));
  entry(TransparenzMenu, MenuItem18, "Transparenz=0.6", bind(&TForm1::Transparenz061Click));
  entry(TransparenzMenu, MenuItem19, "Transparenz=0.7", bind(&TForm1::Transparenz071Click));
  entry(TransparenzMenu, MenuItem20, "Transparenz=0.8", bind(&TForm1::Transparenz081Click));
  entry(TransparenzMenu, MenuItem21, "Transparenz=0.9", bind(&TForm1::Transparenz091Click));

  top(MenuItem5, "Zoomen", ZoomenMenu);
  entry(ZoomenMenu, MenuItem24, "Zoomen (+1)", bind(&TForm1::Vergroessern1Click));
  entry(ZoomenMenu, MenuItem23, "Zoomen (+10)", bind(&TForm1::Bildvergrern101Click));
  entry(ZoomenMenu, MenuItem22, "Zoomen (+50)", bind(&TForm1::Zoomen501Click));
  entry(ZoomenMenu, MenuItem25, "Zoomen (-1)", bind(&TForm1::Verkleinern1Click));
  entry(ZoomenMenu, MenuItem26, "Zoomen (-10)", bind(&TForm1::Bildverkleinern101Click));
  entry(ZoomenMenu, MenuItem27, "Zoomen (-50)", bind(&TForm1::Zoomen502Click));
  entry(ZoomenMenu, MenuItem28, "Einpassen", bind(&TForm1::Einpassen1Click));

  MainMenu1.show_all();
}

void TForm1::FormCreate(const std::vector<std::string>& params) {
  PolygonTree.reset();
  Opacity = kStartOpacity;
  SeedRandom(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  int32_t samples = 1;
  std::fwrite(UsageText().data(), 1, UsageText().size(), stdout);
  DrawColor = kStartDrawColor;
  BackgroundColor = kStartBackgroundColor;
  ResetRotation();

  if (!params.empty()) {
    const TCommandLine line = ParseCommandLine(params);
    samples = line.Samples;
    ScreenWidth = line.ScreenWidth;
    ScreenHeight = line.ScreenHeight;
    if (line.FileName) {
      OpenDialog1.FileName = *line.FileName;
      ShowOpenDialog = false;
      Laden1Click();
    } else if (line.Polynomial) {
      Edit1.set_text(DisplayText(*line.Polynomial));
      Button1Click();
    }
  }

  const std::string versionText = InitSDLAndGL(samples);
  if (GLVersionNumber(versionText.c_str()) < MinimumGLVersion) {
    std::printf("Sie verwenden OpenGL-Version %s. Um Morvaplex ausführen zu können wird "
                "OpenGL-Version 1.2 oder höher benötigt!\n",
                versionText.c_str());
    ShutdownSDL();
  }
  RequestFrame();
}

std::string TForm1::InitSDLAndGL(int32_t samples) {
  std::string versionText = InitDrawing(samples);
  FormResize();
  return versionText;
}

void TForm1::FormResize() {
  int clientWidth = ClientArea.get_allocated_width();
  if (clientWidth <= 1) clientWidth = ClientWidth;  // not laid out yet
  int buttonWidth = 0, buttonHeight = 0;
  Button1.get_size_request(buttonWidth, buttonHeight);
  const int editWidth = clientWidth - buttonWidth;
  Edit1.set_size_request(editWidth, ClientHeight);
  ClientArea.move(Button1, editWidth, 0);
}

void TForm1::FormClose() { ShutdownSDL(); }

void TForm1::FormDestroy() { ShutdownDrawing(); }

void TForm1::FormPaint() { RequestFrame(); }

void TForm1::Timer1Timer() {
  // One frame, top to bottom. Each stage catches its own failures (the
  // drag step and the frame let go of what they held and show what fits);
  // what still comes out of one ends there, and the next stage runs.
  // 1. What waited for the end of running work: the saves, a recolour, the
  //    dialog of a failed computation.
  RunCatchingFailures(RunTickJobs);
  // 2. The drawing window's events: each run of motions is one drag step,
  //    an exposure asks for a frame, closing the window ends the program.
  RunCatchingFailures(ProcessSDLEvents);
  // 3. The frame, when one was asked for: it shows what this tick changed.
  RunCatchingFailures(DrawFrame);
}

bool TForm1::Edit1KeyPress(GdkEventKey* key) {
  if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_KP_Enter) return false;
  Button1Click();
  return true;  // the edit line does not see the carriage return
}

void TForm1::Button1Click() { StartComputation(Edit1.get_text()); }

void TForm1::ZuflligeHyperflche1Click() {
  if (auto text = RandomPolynomialCommand(RandomDegree2TermCount, RandomUniform))
    Edit1.set_text(*text);
}

void TForm1::ZuflligeGrad3Hyperflche1Click() {
  if (auto text = RandomPolynomialCommand(RandomDegree3TermCount, RandomUniform))
    Edit1.set_text(*text);
}

void TForm1::MenuItem1Click() { ShutdownSDL(); }
