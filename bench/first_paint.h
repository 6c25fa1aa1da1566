#pragma once

// Included by one file of a program: the start-up programs of scripts/bench stop at the first paint
// of their window: an application-wide filter, installed as the application is made, sees the first
// paint event of a shown top-level window; a zero timer from there runs once the paint (and the
// backing store's flush) is done, prints "painted after N ms" counted from `started` and quits.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace vavazav::bench {

inline std::chrono::steady_clock::time_point& StartedAt() {
  static std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  return started;
}

class FirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget != nullptr && widget->window()->isVisible()) {
        seen_ = true;
        QTimer::singleShot(0, qApp, [] {
          const std::chrono::duration<double, std::milli> ms =
              std::chrono::steady_clock::now() - StartedAt();
          std::fprintf(stderr, "vavazav: painted after %.1f ms\n", ms.count());
          QApplication::quit();
        });
      }
    }
    return false;
  }

 private:
  bool seen_ = false;
};

inline void WatchFirstPaint() { qApp->installEventFilter(new FirstPaint(qApp)); }

}  // namespace vavazav::bench

// The filter goes in inside the application's constructor, in the one program that includes
// this header.
namespace {
void WatchFirstPaintAtStart() { vavazav::bench::WatchFirstPaint(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(WatchFirstPaintAtStart)
