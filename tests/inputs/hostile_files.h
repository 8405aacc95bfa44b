#pragma once
/// Files that a hostile or careless user may hand to "Laden", made at run
/// time in a temporary directory (the large ones sparse where possible):
/// shared by the unit test and the benchmark.

#include "formats/surface_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace hostile {

using namespace std::string_literals;

/// Bytes of the sparse tail behind a valid surface file.
constexpr off_t kSparseTail = off_t{3} << 30;

/// A valid surface file: text, box, rotation and two triangles.
inline TSurfaceFileData SmallSurface(std::string text) {
  TSurfaceFileData data;
  data.Text = std::move(text);
  data.MaxX = 7;
  data.MaxY = 8;
  data.MaxZ = 9;
  data.Rotation[0] = {0, 1, 0};
  data.Rotation[1] = {-1, 0, 0};
  data.Rotation[2] = {0, 0, 1};
  for (double shift : {0.0, 5.0}) {
    TPolygon p;
    p.Vertices = {{shift, 0, 0}, {shift + 1, 0, 0}, {shift, 1, 0}};
    p.Normal = {0, 0, 1};
    p.R = p.G = p.B = p.Alpha = 0.5;
    data.Polygons.push_back(p);
  }
  return data;
}

/// The polynomial text of the file with NUL and invalid bytes.
inline const std::string kNulText = "max{0,x\0,y\xFF,z}"s;

/// Writes Bytes as the file Path; Path, or "" on failure.
inline std::string Written(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? path : std::string();
}

inline std::string MakeFifoKvd(const std::string& dir) {
  const std::string path = dir + "/rohr.kvd";
  return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

inline std::string MakeFifoTxt(const std::string& dir) {
  const std::string path = dir + "/rohr.txt";
  return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

inline std::string MakeDevZero(const std::string& dir) {
  const std::string path = dir + "/null.kvd";
  return symlink("/dev/zero", path.c_str()) == 0 ? path : std::string();
}

inline std::string MakeDirectory(const std::string& dir) {
  const std::string path = dir + "/ordner.txt";
  return mkdir(path.c_str(), 0700) == 0 ? path : std::string();
}

inline std::string MakeSparseTail(const std::string& dir) {
  const std::string path =
      Written(dir + "/schwanz.kvd", EncodeSurfaceFile(SmallSurface("max{0,x,y,z}")));
  return !path.empty() && truncate(path.c_str(), kSparseTail) == 0 ? path : std::string();
}

/// 100000 vertices on a circle, about 2 MB on one line.
inline std::string MakeLongLine(const std::string& dir) {
  std::string line = "100000;";
  for (int i = 0; i < 100000; ++i) {
    const double a = 2 * M_PI * i / 100000;
    line += '<';
    line += std::to_string(std::cos(a));
    line += ';';
    line += std::to_string(std::sin(a));
    line += ";0>;";
  }
  line += "0.5;0.5;0.5\n";
  return Written(dir + "/lang.txt", line);
}

/// A count of 3 million before 10 MB of digits.
inline std::string MakeCountFlood(const std::string& dir) {
  return Written(dir + "/flut.txt", "3000000;" + std::string(10 << 20, '7') + "\n");
}

inline std::string MakeDigits(const std::string& dir) {
  return Written(dir + "/ziffern.txt", std::string(10 << 20, '7'));
}

inline std::string MakeNulText(const std::string& dir) {
  return Written(dir + "/nul.kvd", EncodeSurfaceFile(SmallSurface(kNulText)));
}

}  // namespace hostile
