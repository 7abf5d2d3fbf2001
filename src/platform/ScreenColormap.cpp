/*
 * Watches an application's events and puts newly created X11 windows on their screen's default
 * colormap. The filter hands each new window to a function that asks the server for its visual,
 * colormap and root, and changes the colormap only where the visuals agree. Built without XCB, the
 * filter lets events pass untouched.
 */
#include "platform/ScreenColormap.h"

#include <QtGui/qguiapplication_platform.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cstdlib>

#ifdef TRAXELO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace traxelo {

namespace {

#ifdef TRAXELO_HAVE_XCB
void ApplyScreenColormap(QWindow& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  xcb_connection_t* const c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  // A reply is null when its request fails, for instance because the window is already gone.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
  if (attributes != nullptr && tree != nullptr) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
      const xcb_screen_t& screen = *it.data;
      // A server can have several screens; the window's root tells which one holds it.
      if (screen.root != tree->root) continue;
      // Another visual needs a colormap of its own; only the screen's own may share its map.
      if (attributes->visual == screen.root_visual &&
          attributes->colormap != screen.default_colormap) {
        const std::uint32_t colormap = screen.default_colormap;
        xcb_change_window_attributes(c, id, XCB_CW_COLORMAP, &colormap);
        xcb_flush(c);
      }
    }
  }
  std::free(tree);
  std::free(attributes);
}
#endif

class ScreenColormapFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
#ifdef TRAXELO_HAVE_XCB
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
      // By SurfaceCreated the native window exists, so winId() returns its handle instead of
      // creating one.
      if (auto* window = qobject_cast<QWindow*>(watched)) ApplyScreenColormap(*window);
    }
#else
    (void)event;
    (void)watched;
#endif
    return false;
  }
};

}  // namespace

void UseScreenColormap(QApplication& app) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // Surfaces created before this call are not seen, so it belongs before the first window is
  // shown.
  app.installEventFilter(new ScreenColormapFilter(&app));
}

}  // namespace traxelo
