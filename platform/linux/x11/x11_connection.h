#pragma once

#include <xcb/xcb.h>

#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorim::platform {

// One connection to the X server of a display, and what every caller asks of a server through
// it: its screens, atoms by name, requests waited on, and the monitors. Disconnected when the
// object goes.
class XConnection {
public:
    // Connects to the display by its name (":0"). An empty name connects to nothing: xcb would
    // take this process's own DISPLAY in its place.
    explicit XConnection(const std::string& display);

    // False when the connection could not be made, or was lost since; problem() says why.
    bool connected() const;
    // Why there is no connection, for a message ("cannot connect to X display :9: no X server
    // answers there, or it refused this program"); empty while connected.
    std::string problem() const;
    xcb_connection_t* get() const { return m_connection.get(); }

    // The screens of the display, in the server's order; none when not connected.
    std::vector<const xcb_screen_t*> Screens() const;

    // The atom of a name, made where no client made it yet: for a name this program sets.
    // XCB_ATOM_NONE when the server gave no answer.
    xcb_atom_t Atom(const char* name) const;
    // The atom of a name only where some client made it: for a name this program only reads,
    // as no window can carry a name that nobody made.
    xcb_atom_t ExistingAtom(const char* name) const;

    // Waits until the server has done a checked request, and gives whether it went through. Its
    // error, if any, is consumed here.
    bool Check(xcb_void_cookie_t cookie) const;
    // The same for several, each waited on: true when every one went through.
    bool CheckAll(const std::vector<xcb_void_cookie_t>& cookies) const;

    // How much of RandR the server speaks: none, its outputs and CRTCs, or also the monitors of
    // RandR 1.5, which may span or share CRTCs. Asked of the server once.
    enum class Randr { None, Outputs, Monitors };
    Randr RandrLevel() const;

    // The monitors that show parts of the screen, in its coordinates and cut to it: RandR's
    // monitors, else its active CRTCs, else the whole screen as one. Each call costs a round
    // trip to the server or more: ask once for each use.
    std::vector<QRect> Monitors(const xcb_screen_t* screen) const;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::string m_display;
    // A connection that failed is still one to disconnect; none for an empty display name.
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    mutable std::optional<Randr> m_randr;  // the server's answer, asked once
};

}  // namespace zorim::platform
