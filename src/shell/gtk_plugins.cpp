/*
 * Registers the window, webview, app and event commands in the plugin table under
 * "plugin:<group>|<command>" names, each taking the argument Value and returning a Result<Value>.
 * Most window handlers fetch the application's current window on every call, so a closed window
 * gives an error instead of a stale pointer. The helpers window_op, query and flag wrap
 * ShellWindow calls, live-window queries and boolean answers into that handler shape. Sizes and
 * positions from the window are multiplied by its scale factor. Emitted events go to the page
 * through the application's bridge.
 */
#include "shell/gtk_plugins.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.hpp"
#include "shell/command_args.hpp"
#include "shell/gtk_bridge.hpp"
#include "shell/gtk_window.hpp"

namespace vesko::shell {

using formats::Value;

namespace {

// Turns a Status into a command result: an error passes through, and success answers with an empty
// Value.
Result<Value> done(Status s) {
  if (!s) return std::move(s).take_error();
  return Value();
}

Value size_value(int width, int height) {
  Value v = Value::object();
  v.set("width", width);
  v.set("height", height);
  return v;
}

Value position_value(int x, int y) {
  Value v = Value::object();
  v.set("x", x);
  v.set("y", y);
  return v;
}

// A null monitor answers with an empty Value. GDK gives the geometry in logical pixels, so it is
// scaled: a 1920x1080 monitor at scale 2 reports 3840x2160 with scaleFactor 2.0. The name is empty
// when GDK has no model string.
Value monitor_value(GdkMonitor* monitor) {
  if (monitor == nullptr) return Value();
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  Value v = Value::object();
  const char* model = gdk_monitor_get_model(monitor);
  v.set("name", model != nullptr ? Value(model) : Value());
  v.set("position", position_value(area.x * scale, area.y * scale));
  v.set("size", size_value(area.width * scale, area.height * scale));
  v.set("scaleFactor", static_cast<double>(scale));
  return v;
}

}  // namespace

void add_gtk_plugins(PluginTable& t, Application& app) {
  // Handlers keep this raw pointer, so the Application must outlive the table.
  Application* a = &app;
  // Only the missing window is checked here; the ShellWindow operations themselves refuse a
  // destroyed window with the same message.
  auto window_op = [a](Status (ShellWindow::*op)()) {
    return [a, op](const Value&) -> Result<Value> {
      ShellWindow* w = a->window();
      if (w == nullptr) return fail("the window is closed");
      return done((w->*op)());
    };
  };
  // Queries answered from the live window.
  auto query = [a](auto fn) {
    // The application can still hold a ShellWindow whose GTK window has been destroyed, so
    // destroyed() is checked as well.
    return [a, fn](const Value&) -> Result<Value> {
      ShellWindow* w = a->window();
      if (w == nullptr || w->destroyed()) return fail("the window is closed");
      return fn(*w);
    };
  };
  // The GDK state tests give a bit mask, not 0 or 1, so the answer is cast to bool before it is
  // wrapped.
  auto flag = [query](auto fn) {
    return query([fn](ShellWindow& w) -> Result<Value> { return Value(static_cast<bool>(fn(w))); });
  };
  // This can be null while the widget has no GdkWindow; every user checks for that.
  auto gdk = [](ShellWindow& w) { return gtk_widget_get_window(GTK_WIDGET(w.window())); };
  auto state = [gdk](ShellWindow& w) {
    GdkWindow* g = gdk(w);
    // Without a GdkWindow the state is empty, so fullscreen, minimized and always-on-top all read
    // false.
    return g != nullptr ? gdk_window_get_state(g) : GdkWindowState{};
  };
  auto scale = [](ShellWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window())); };

  t["plugin:window|minimize"] = window_op(&ShellWindow::minimize);
  t["plugin:window|close"] = window_op(&ShellWindow::close);
  t["plugin:window|show"] = window_op(&ShellWindow::show);
  t["plugin:window|hide"] = window_op(&ShellWindow::hide);
  t["plugin:window|set_focus"] = window_op(&ShellWindow::set_focus);
  t["plugin:window|start_dragging"] = window_op(&ShellWindow::start_dragging);
  // Not maximizable: the double press on a drag strip changes nothing.
  t["plugin:window|internal_toggle_maximize"] = query([](ShellWindow& w) -> Result<Value> {
    if (w.definition().maximizable) {
      if (gtk_window_is_maximized(w.window())) {
        gtk_window_unmaximize(w.window());
      } else {
        gtk_window_maximize(w.window());
      }
    }
    return Value();
  });
  // Only the one window exists, so the list holds just its label.
  t["plugin:window|get_all_windows"] = query([](ShellWindow& w) -> Result<Value> {
    return Value(Value::Array{Value(w.definition().label)});
  });
  t["plugin:window|title"] = query([](ShellWindow& w) -> Result<Value> {
    const char* title = gtk_window_get_title(w.window());
    return Value(title != nullptr ? title : "");
  });
  t["plugin:window|scale_factor"] = query(
      [scale](ShellWindow& w) -> Result<Value> { return Value(static_cast<double>(scale(w))); });
  // The size of the web view's allocation, not of the window: an 800x600 view at scale 2 gives
  // 1600x1200.
  t["plugin:window|inner_size"] = query([scale](ShellWindow& w) -> Result<Value> {
    GtkAllocation box{};
    gtk_widget_get_allocation(GTK_WIDGET(w.view()), &box);
    return size_value(box.width * scale(w), box.height * scale(w));
  });
  // Frame extents include the window manager's decorations; without a GdkWindow the rectangle
  // stays zero and so does the answer.
  t["plugin:window|outer_size"] = query([gdk, scale](ShellWindow& w) -> Result<Value> {
    GdkRectangle frame{};
    if (GdkWindow* g = gdk(w)) gdk_window_get_frame_extents(g, &frame);
    return size_value(frame.width * scale(w), frame.height * scale(w));
  });
  t["plugin:window|inner_position"] = query([gdk, scale](ShellWindow& w) -> Result<Value> {
    int x = 0, y = 0;
    // The origin of the client area in root coordinates; it stays 0,0 when there is no GdkWindow.
    if (GdkWindow* g = gdk(w)) gdk_window_get_origin(g, &x, &y);
    return position_value(x * scale(w), y * scale(w));
  });
  t["plugin:window|outer_position"] = query([gdk, scale](ShellWindow& w) -> Result<Value> {
    GdkRectangle frame{};
    if (GdkWindow* g = gdk(w)) gdk_window_get_frame_extents(g, &frame);
    return position_value(frame.x * scale(w), frame.y * scale(w));
  });
  t["plugin:window|is_fullscreen"] =
      flag([state](ShellWindow& w) { return state(w) & GDK_WINDOW_STATE_FULLSCREEN; });
  t["plugin:window|is_minimized"] =
      flag([state](ShellWindow& w) { return state(w) & GDK_WINDOW_STATE_ICONIFIED; });
  t["plugin:window|is_maximized"] =
      flag([](ShellWindow& w) { return gtk_window_is_maximized(w.window()); });
  t["plugin:window|is_focused"] =
      flag([](ShellWindow& w) { return gtk_window_has_toplevel_focus(w.window()); });
  t["plugin:window|is_decorated"] =
      flag([](ShellWindow& w) { return gtk_window_get_decorated(w.window()); });
  t["plugin:window|is_resizable"] =
      flag([](ShellWindow& w) { return gtk_window_get_resizable(w.window()); });
  t["plugin:window|is_maximizable"] =
      flag([](ShellWindow& w) { return w.definition().maximizable; });
  t["plugin:window|is_minimizable"] =
      flag([](ShellWindow& w) { return w.definition().minimizable; });
  t["plugin:window|is_closable"] =
      flag([](ShellWindow& w) { return gtk_window_get_deletable(w.window()); });
  t["plugin:window|is_visible"] =
      flag([](ShellWindow& w) { return gtk_widget_is_visible(GTK_WIDGET(w.window())); });
  t["plugin:window|is_enabled"] =
      flag([](ShellWindow& w) { return gtk_widget_is_sensitive(GTK_WIDGET(w.window())); });
  t["plugin:window|is_always_on_top"] =
      flag([state](ShellWindow& w) { return state(w) & GDK_WINDOW_STATE_ABOVE; });
  t["plugin:window|theme"] = query([](ShellWindow&) -> Result<Value> {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return Value(dark ? "dark" : "light");
  });
  t["plugin:window|current_monitor"] = query([gdk](ShellWindow& w) -> Result<Value> {
    GdkWindow* g = gdk(w);
    // A null GdkWindow passes null, which monitor_value turns into an empty Value.
    return monitor_value(
        g != nullptr ? gdk_display_get_monitor_at_window(gdk_window_get_display(g), g) : nullptr);
  });
  t["plugin:window|primary_monitor"] = query([](ShellWindow&) -> Result<Value> {
    return monitor_value(gdk_display_get_primary_monitor(gdk_display_get_default()));
  });
  t["plugin:window|available_monitors"] = query([](ShellWindow&) -> Result<Value> {
    GdkDisplay* display = gdk_display_get_default();
    Value::Array monitors;
    // Monitors are listed in GDK's index order.
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_value(gdk_display_get_monitor(display, i)));
    }
    return Value(std::move(monitors));
  });
  // Not wrapped in query, so it answers even after the window has closed.
  t["plugin:window|monitor_from_point"] = [](const Value& args) -> Result<Value> {
    const Value* x = args.find("x");
    const Value* y = args.find("y");
    // A coordinate may be a double or either integer kind, truncated to int: an x of 10.7 becomes
    // 10. A missing or non-numeric value gives nullopt.
    auto number = [](const Value* v) -> std::optional<int> {
      if (v == nullptr) return std::nullopt;
      if (auto* d = v->get_if<double>()) return static_cast<int>(*d);
      if (auto* u = v->get_if<uint64_t>()) return static_cast<int>(*u);
      if (auto* i = v->get_if<int64_t>()) return static_cast<int>(*i);
      return std::nullopt;
    };
    if (!number(x) || !number(y))
      return fail("invalid args for command `monitor_from_point`: expected numbers `x` and `y`");
    return monitor_value(
        gdk_display_get_monitor_at_point(gdk_display_get_default(), *number(x), *number(y)));
  };
  t["plugin:window|cursor_position"] = [](const Value&) -> Result<Value> {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    // The pointer position comes from the default seat as GDK reports it, without the window's
    // scale factor.
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return position_value(x, y);
  };

  // webview
  t["plugin:webview|get_all_webviews"] = query([](ShellWindow& w) -> Result<Value> {
    Value view = Value::object();
    view.set("label", w.definition().label);
    // The single webview shares the window's label.
    view.set("windowLabel", w.definition().label);
    return Value(Value::Array{view});
  });
  t["plugin:webview|webview_position"] =
      query([](ShellWindow&) -> Result<Value> { return position_value(0, 0); });
  // Copies the handler already stored under inner_size, so it must be assigned after that entry.
  t["plugin:webview|webview_size"] = t["plugin:window|inner_size"];
  t["plugin:webview|internal_toggle_devtools"] = query([](ShellWindow& w) -> Result<Value> {
#ifdef VESKO_DEVTOOLS
    // Opens the inspector; the window settings turn developer extras on in the same builds.
    webkit_web_inspector_show(webkit_web_view_get_inspector(w.view()));
    return Value();
#else
    (void)w;
    return fail("developer tools are not available in this build");
#endif
  });

  // app
  t["plugin:app|name"] = [a](const Value&) -> Result<Value> {
    return Value(a->context().package.name);
  };
  t["plugin:app|version"] = [a](const Value&) -> Result<Value> {
    return Value(a->context().package.version.text());
  };
  t["plugin:app|identifier"] = [a](const Value&) -> Result<Value> {
    return Value(a->context().config.identifier);
  };
  t["plugin:app|shell_version"] = [](const Value&) -> Result<Value> {
    // Reports the running WebKit library's version as "major.minor.micro".
    return Value(std::to_string(webkit_get_major_version()) + "." +
                 std::to_string(webkit_get_minor_version()) + "." +
                 std::to_string(webkit_get_micro_version()));
  };
  // These three accept any arguments and answer with an empty Value.
  t["plugin:app|bundle_type"] = [](const Value&) -> Result<Value> { return Value(); };
  t["plugin:app|register_listener"] = [](const Value&) -> Result<Value> { return Value(); };
  t["plugin:app|remove_listener"] = [](const Value&) -> Result<Value> { return Value(); };

  // event: listeners live in the page; emits go back to it.
  t["plugin:event|listen"] = [](const Value& args) -> Result<Value> {
    // Only checks that an "event" string is given; the listeners themselves are kept by the page.
    ArgReader r(args, "listen");
    r.required_string("event");
    if (r.failed()) return r.error();
    return Value();
  };
  // Unlisten runs the same check, so it must be assigned after listen.
  t["plugin:event|unlisten"] = t["plugin:event|listen"];
  // Untargeted emits always go to "main"; emit_to must also name a target.
  auto emit = [a](const char* command, bool targeted) {
    return [a, command, targeted](const Value& args) -> Result<Value> {
      ArgReader r(args, command);
      const std::string event = r.required_string("event");
      // Argument errors are collected by the reader and reported together after both reads.
      const std::string target = targeted ? r.required_string("target") : "main";
      if (r.failed()) return r.error();
      const Value* payload = args.find("payload");
      // A target other than "main" is accepted but delivered nowhere. A missing payload is written
      // as an empty Value.
      if (target == "main")
        a->bridge().emit(event, formats::write_compact(payload ? *payload : Value()));
      return Value();
    };
  };
  t["plugin:event|emit"] = emit("emit", false);
  t["plugin:event|emit_to"] = emit("emit_to", true);
}

}  // namespace vesko::shell
