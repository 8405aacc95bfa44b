/*
 * Defines the program-wide state declared in scene/state.h, each variable starting at its kStart
 * constant, and the helpers that free the surface, restore the rotation and return every variable
 * to those start values.
 */
#include "scene/state.h"

#include "scene/surface_hold.h"

std::string CurrentPolynomial = kStartPolynomial;
TBVectorList Terms;
TPolygonList Polygons;
TPolygonTree PolygonTree;

std::atomic<bool> Idle{true};
std::atomic<bool> NeedsRedraw{false};

TVertex ViewRotation[3] = {kStartRotation[0], kStartRotation[1], kStartRotation[2]};

int32_t MaxX = kStartBoxHalfWidth, MaxY = kStartBoxHalfWidth, MaxZ = kStartBoxHalfWidth;
TColor DrawColor = kStartDrawColor;
TColor BackgroundColor = kStartBackgroundColor;

double Zoom = kStartZoom;
double Opacity = kStartOpacity;
int32_t FarPlane = kStartFarPlane;
int32_t ScreenWidth = kStartScreenWidth, ScreenHeight = kStartScreenHeight;
bool AxesVisible = kStartAxesVisible;
bool DepthTestOn = kStartDepthTestOn;
int32_t PNGScale = kStartPNGScale;
bool ShowOpenDialog = true;

void ReleaseSurface() {
  PolygonTree.reset();
  // Swapping with an empty temporary hands the old buffer to the temporary, which frees it as it
  // goes; clear() alone would keep the capacity.
  TPolygonList().swap(Polygons);
}

void ResetRotation() {
  for (int k = 0; k < 3; ++k) ViewRotation[k] = kStartRotation[k];
}

void ResetSceneState() {
  CurrentPolynomial = kStartPolynomial;
  Terms.clear();
  ReleaseSurface();
  Idle.store(true);
  // The waiting queue lives in scene/surface_hold.cc, so it is emptied through its own call.
  ClearWaitingWork();
  NeedsRedraw.store(false);
  ResetRotation();
  MaxX = MaxY = MaxZ = kStartBoxHalfWidth;
  DrawColor = kStartDrawColor;
  BackgroundColor = kStartBackgroundColor;
  Zoom = kStartZoom;
  Opacity = kStartOpacity;
  FarPlane = kStartFarPlane;
  ScreenWidth = kStartScreenWidth;
  ScreenHeight = kStartScreenHeight;
  AxesVisible = kStartAxesVisible;
  DepthTestOn = kStartDepthTestOn;
  PNGScale = kStartPNGScale;
  ShowOpenDialog = true;
}
