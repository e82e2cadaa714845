#include "platform/WindowHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Waits for the server's reply. The 0 asks the server to create a name it does not know yet; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
  const xcb_intern_atom_cookie_t Cookie = xcb_intern_atom(Connection, 0, static_cast<uint16_t>(strlen(Name)), Name);
  xcb_intern_atom_reply_t* Reply = xcb_intern_atom_reply(Connection, Cookie, nullptr);
  const xcb_atom_t Found = Reply ? Reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(Reply);
  return Found;
}

// The connection to the X server; none elsewhere (Wayland, offscreen,
// which answers for X11 too, without a connection).
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return X11 ? X11->connection() : nullptr;
}

// Applied while the window is still unmapped: Qt sends the show event
// before it maps the window, and merges the states it sets itself with the
// ones it finds.
class TWindowHints : public QObject {
public:
  // The window is the parent, so the filter lives as long as the window and is deleted with it.
  TWindowHints(QWidget& Window, std::string Caption, bool SkipTaskbar)
      : QObject(&Window), FCaption(std::move(Caption)), FSkipTaskbar(SkipTaskbar) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show) Apply(*static_cast<QWidget*>(Watched));
    // False lets the event travel on to the window, which still has to handle being shown.
    return false;
  }

private:
  void Apply(QWidget& Window) const {
    xcb_connection_t* Connection = X11Connection();
    if (!Connection) return;
    const auto Id = static_cast<xcb_window_t>(Window.winId());
    const auto Length = static_cast<uint32_t>(FCaption.size());
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, Length,
                        FCaption.data());
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Id, Atom(Connection, "_NET_WM_NAME"),
                        Atom(Connection, "UTF8_STRING"), 8, Length, FCaption.data());
    if (FSkipTaskbar) AddState(Connection, Id, Atom(Connection, "_NET_WM_STATE_SKIP_TASKBAR"));
    xcb_flush(Connection);
  }

  // Adds State to the window's _NET_WM_STATE unless it is there already.
  static void AddState(xcb_connection_t* Connection, xcb_window_t Id, xcb_atom_t State) {
    const xcb_atom_t Property = Atom(Connection, "_NET_WM_STATE");
    constexpr uint32_t kMostStates = 64;
    const xcb_get_property_cookie_t Cookie =
        xcb_get_property(Connection, 0, Id, Property, XCB_ATOM_ATOM, 0, kMostStates);
    xcb_get_property_reply_t* Reply = xcb_get_property_reply(Connection, Cookie, nullptr);
    bool Present = false;
    // A property that does not exist is reported with format 0. With format 32 each atom takes
    // four bytes, so a value of 8 bytes holds two states.
    if (Reply && Reply->format == 32) {
      const auto* States = static_cast<const xcb_atom_t*>(xcb_get_property_value(Reply));
      const int Count = xcb_get_property_value_length(Reply) / static_cast<int>(sizeof(xcb_atom_t));
      for (int I = 0; I < Count; ++I) Present = Present || States[I] == State;
    }
    free(Reply);
    // Appending keeps the states already there, and the check stops repeated showings from piling
    // up duplicates.
    if (!Present)
      xcb_change_property(Connection, XCB_PROP_MODE_APPEND, Id, Property, XCB_ATOM_ATOM, 32, 1, &State);
  }

  const std::string FCaption;
  const bool FSkipTaskbar;
};

// WM_NAME (ICCCM: Latin-1) from the _NET_WM_NAME Qt set (UTF-8), each time a
// top-level window is shown or retitled. The property is read back rather
// than worked out, so both names say the same whatever Qt adds to a title.
class TLegacyWindowNames : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Show && Event->type() != QEvent::WindowTitleChange) return false;
    auto* Window = qobject_cast<QWidget*>(Watched);
    if (!Window || !Window->isWindow() || !Window->testAttribute(Qt::WA_WState_Created)) return false;
    xcb_connection_t* Connection = X11Connection();
    if (!Connection) return false;
    const auto Id = static_cast<xcb_window_t>(Window->winId());
    constexpr uint32_t kLongestName = 4096;
    const xcb_get_property_cookie_t Cookie = xcb_get_property(
        Connection, 0, Id, Atom(Connection, "_NET_WM_NAME"), Atom(Connection, "UTF8_STRING"), 0, kLongestName / 4);
    xcb_get_property_reply_t* Reply = xcb_get_property_reply(Connection, Cookie, nullptr);
    if (Reply && Reply->format == 8) {
      const QString Name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(Reply)),
                                             xcb_get_property_value_length(Reply));
      const QByteArray Latin1 = Name.toLatin1();
      xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                          static_cast<uint32_t>(Latin1.size()), Latin1.constData());
      xcb_flush(Connection);
    }
    free(Reply);
    return false;
  }
};

}  // namespace

void KeepLegacyWindowNames() {
  qApp->installEventFilter(new TLegacyWindowNames(qApp));
}

void KeepWindowHints(QWidget& Window, const std::string& Caption, bool SkipTaskbar) {
  Window.installEventFilter(new TWindowHints(Window, Caption, SkipTaskbar));
}
