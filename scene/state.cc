#include "scene/state.h"

#include "scene/surface_hold.h"

std::string CurrentPolynomial = kStartPolynomial;
TBVectorList Terms;
TPolygonList Polygons;
TPolygonTree PolygonTree;

std::atomic<bool> Idle{true};
std::atomic<bool> NeedsRedraw{false};

TVertex ViewRotation[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

int32_t MaxX = kStartBoxHalfWidth, MaxY = kStartBoxHalfWidth, MaxZ = kStartBoxHalfWidth;
TColor DrawColor = kStartDrawColor;
TColor BackgroundColor = kStartBackgroundColor;

double Zoom = kStartZoom;
double Opacity = 1.0;
int32_t FarPlane = kStartFarPlane;
int32_t ScreenWidth = kStartScreenWidth, ScreenHeight = kStartScreenHeight;
bool AxesVisible = false;
bool DepthTestOn = true;
int32_t PNGScale = 1;
bool ShowOpenDialog = true;

void ResetRotation() {
  ViewRotation[0] = {1, 0, 0};
  ViewRotation[1] = {0, 1, 0};
  ViewRotation[2] = {0, 0, 1};
}

void ResetSceneState() {
  CurrentPolynomial = kStartPolynomial;
  Terms.clear();
  PolygonTree.reset();
  Polygons.clear();
  Idle.store(true);
  ClearWaitingWork();
  NeedsRedraw.store(false);
  ResetRotation();
  MaxX = MaxY = MaxZ = kStartBoxHalfWidth;
  DrawColor = kStartDrawColor;
  BackgroundColor = kStartBackgroundColor;
  Zoom = kStartZoom;
  Opacity = 1.0;
  FarPlane = kStartFarPlane;
  ScreenWidth = kStartScreenWidth;
  ScreenHeight = kStartScreenHeight;
  AxesVisible = false;
  DepthTestOn = true;
  PNGScale = 1;
  ShowOpenDialog = true;
}
