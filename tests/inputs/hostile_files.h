#pragma once
/// Files that a hostile or careless user may hand to "Laden", made at run
/// time in a temporary directory (the large ones sparse where possible):
/// shared by the unit test and the benchmark.

#include "formats/surface_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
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

/// A count as long as its line: Count, ";", then Count times ";".
inline std::string CountLine(int32_t count) {
  return std::to_string(count) + ";" + std::string(static_cast<size_t>(count), ';') + "\n";
}

/// 1000000 lines "1" (2 MB, a log file opened as a polygon list): a count
/// dialog for each line.
inline std::string MakeDialogFlood(const std::string& dir) {
  std::string text;
  text.reserve(2000000);
  for (int i = 0; i < 1000000; ++i) text += "1\n";
  return Written(dir + "/flut-der-dialoge.txt", text);
}

/// 10000000 and its 10 MB of ";" on one line.
inline std::string MakeCountLine10MB(const std::string& dir) {
  return Written(dir + "/anzahl-10mb.txt", CountLine(10000000));
}

/// 100000000 and its 100 MB of ";" on one line.
inline std::string MakeCountLine100MB(const std::string& dir) {
  return Written(dir + "/anzahl-100mb.txt", CountLine(100000000));
}

/// Ten lines of 10000000 and its 10 MB of ";" (100 MB).
inline std::string MakeTenCountLines(const std::string& dir) {
  const std::string line = CountLine(10000000);
  std::ofstream out(dir + "/zehn-anzahlen.txt", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 10; ++i) out.write(line.data(), static_cast<std::streamsize>(line.size()));
  return out ? dir + "/zehn-anzahlen.txt" : std::string();
}

/// 1000000000 and its 1 GB of ";" on one line: ten times the largest.
inline std::string MakeCountLine1GB(const std::string& dir) {
  return Written(dir + "/anzahl-1gb.txt", CountLine(1000000000));
}

/// A count of 12 before one group, then a triangle.
inline std::string MakeCountPastItsGroups(const std::string& dir) {
  return Written(dir + "/zwoelf.txt", "12;<1;2;3>\n3;<0;0;0>;<1;0;0>;<0;1;0>\n");
}

inline std::string MakeNulText(const std::string& dir) {
  return Written(dir + "/nul.kvd", EncodeSurfaceFile(SmallSurface(kNulText)));
}

}  // namespace hostile
