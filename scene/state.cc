#include "scene/state.h"

std::string CurrentPolynomial = "max{0,x,y,z}";
TBVectorList Terms;
TPolygonList Polygons;
TPolygonTree PolygonTree;

std::atomic<bool> Idle{true};
std::atomic<bool> NeedsRedraw{false};

TVertex ViewRotation[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

int32_t MaxX = 40, MaxY = 40, MaxZ = 40;
TColor DrawColor{0.6, 0.5, 1.0};
TColor BackgroundColor{0.8, 0.8, 0.8};

double Zoom = -150;
double Opacity = 1.0;
int32_t FarPlane = 10000;
int32_t ScreenWidth = 900, ScreenHeight = 650;
bool AxesVisible = false;
bool DepthTestOn = true;
int32_t PNGScale = 1;
bool ShowOpenDialog = true;

void ResetSceneState() {
  CurrentPolynomial = "max{0,x,y,z}";
  Terms.clear();
  PolygonTree.reset();
  Polygons.clear();
  Idle.store(true);
  NeedsRedraw.store(false);
  ViewRotation[0] = {1, 0, 0};
  ViewRotation[1] = {0, 1, 0};
  ViewRotation[2] = {0, 0, 1};
  MaxX = MaxY = MaxZ = 40;
  DrawColor = {0.6, 0.5, 1.0};
  BackgroundColor = {0.8, 0.8, 0.8};
  Zoom = -150;
  Opacity = 1.0;
  FarPlane = 10000;
  ScreenWidth = 900;
  ScreenHeight = 650;
  AxesVisible = false;
  DepthTestOn = true;
  PNGScale = 1;
  ShowOpenDialog = true;
}
