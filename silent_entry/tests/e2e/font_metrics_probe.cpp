// Prints the metrics of the default font as a program on this display gets
// it: "<line height> <average character width rounded>". The end-to-end test
// computes from them where the scaling rule puts Edit1.

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QFont font = QApplication::font();
  std::printf("%d %ld\n", QFontMetrics(font).height(), std::lround(QFontMetricsF(font).averageCharWidth()));
  return 0;
}
