#include <QFile>
#include <QString>

#include "platform/qt/qt_shell.h"

namespace velko::platform::qt {

namespace {

// Runs at document creation in every document of the shared profile and returns at once outside the
// application's origin, so external pages never see the bridge. qwebchannel.js is pasted in front and
// stays private to this function.
constexpr const char* bridge_body = R"JS(
  var transportWait = function (ready) {
    if (typeof qt !== 'undefined' && qt.webChannelTransport) return ready(qt.webChannelTransport);
    setTimeout(function () { transportWait(ready); }, 0);
  };
  var pending = new Map();
  var nextCall = 1;
  var listeners = new Map();
  var nextListener = 1;
  var host = new Promise(function (resolve) {
    transportWait(function (transport) {
      new QWebChannel(transport, function (channel) {
        var object = channel.objects.velko;
        object.answered.connect(function (id, ok, payload) {
          var slot = pending.get(id);
          if (!slot) return;
          pending.delete(id);
          if (ok) slot.resolve(payload === '' ? null : JSON.parse(payload));
          else slot.reject(payload);
        });
        resolve(object);
      });
    });
  });
  var call = function (kind, name, args) {
    return host.then(function (object) {
      return new Promise(function (resolve, reject) {
        var id = nextCall++;
        pending.set(id, { resolve: resolve, reject: reject });
        var text;
        try { text = JSON.stringify(args === undefined ? {} : args); } catch (error) { pending.delete(id); reject(String(error)); return; }
        object.request(id, kind, name, text === undefined ? 'null' : text);
      });
    });
  };
  var deliver = function (event, payload) {
    var forEvent = listeners.get(event);
    if (!forEvent) return;
    Array.from(forEvent.values()).forEach(function (handler) {
      try { handler(payload); } catch (error) { console.error(error); }
    });
  };
  var bridge = {
    invoke: function (command, args) { return call('invoke', String(command), args === undefined ? {} : args); },
    listen: function (event, handler) {
      event = String(event);
      return call('shell', 'event.listen', { event: event }).then(function () {
        var id = nextListener++;
        if (!listeners.has(event)) listeners.set(event, new Map());
        listeners.get(event).set(id, handler);
        return function () {
          var forEvent = listeners.get(event);
          if (forEvent) forEvent.delete(id);
        };
      });
    },
    emit: function (event, payload) {
      return call('shell', 'event.emit', { event: String(event), payload: payload === undefined ? null : payload })
        .then(function () {});
    },
    convertFileSrc: function (path) { return 'asset://localhost/' + encodeURIComponent(String(path)); },
    appVersion: function () { return call('shell', 'app.version', {}); },
    platform: function () { return call('shell', 'os.platform', {}); },
    shell: function (command, args) { return call('shell', String(command), args === undefined ? {} : args); },
    config: Object.freeze(pageConfig),
  };
  Object.defineProperty(window, '__velko', { value: Object.freeze(bridge), enumerable: false });
  Object.defineProperty(window, '__velko_deliver', { value: deliver, enumerable: false });
  // The nearest marked ancestor decides: a drag region moves the window, and a no-drag element inside one
  // (a title bar's buttons) keeps its clicks, for itself and everything inside it.
  var marked = function (node, name) { return node.hasAttribute(name) || node.classList.contains(name); };
  var dragRegion = function (target) {
    for (var node = target; node && node.nodeType === 1; node = node.parentElement) {
      if (marked(node, 'data-velko-no-drag')) return false;
      if (marked(node, 'data-velko-drag-region')) return true;
    }
    return false;
  };
  // A frameless window has no border of its own to grab: the outer few pixels of a resizable window are its
  // resize edges, with the desktop's pointer shapes, and a press there starts the desktop's own resize. The
  // window's state is asked at start and after each resize, and the host tells it whenever it changes (and
  // when a view that had no window yet is given one), so a maximized or fullscreen window has no edges.
  var edgeSize = 5;
  var cornerSize = 14;
  var resizable = false;
  var takeState = function (state) { resizable = state[0] === true && !state[1] && !state[2]; };
  var refreshResizable = function () {
    Promise.all([call('shell', 'window.is_resizable', {}), call('shell', 'window.is_maximized', {}),
      call('shell', 'window.is_fullscreen', {})])
      .then(takeState)
      .catch(function () { resizable = false; });
  };
  refreshResizable();
  window.addEventListener('resize', refreshResizable);
  Object.defineProperty(window, '__velko_window_state', {
    value: function (state) { takeState([state.resizable, state.maximized, state.fullscreen]); },
    enumerable: false,
  });
  var edgeAt = function (x, y) {
    if (!resizable) return '';
    var width = window.innerWidth;
    var height = window.innerHeight;
    var top = y < edgeSize;
    var bottom = y >= height - edgeSize;
    var left = x < edgeSize;
    var right = x >= width - edgeSize;
    if (!top && !bottom && !left && !right) return '';
    // Near a corner either edge grabs the corner, which is easier to hit than the crossing of two thin edges.
    if (top || bottom) { left = left || x < cornerSize; right = right || x >= width - cornerSize; }
    if (left || right) { top = top || y < cornerSize; bottom = bottom || y >= height - cornerSize; }
    return (top ? 'n' : bottom ? 's' : '') + (left ? 'w' : right ? 'e' : '');
  };
  var edgeCursors = { n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize', ne: 'nesw-resize',
    sw: 'nesw-resize', nw: 'nwse-resize', se: 'nwse-resize' };
  var edgeSheet = null;
  var shownEdge = '';
  var showEdge = function (edge) {
    if (edge === shownEdge || !document.documentElement) return;
    if (!edgeSheet) {
      // A sheet of its own, adopted rather than put in the page's tree: the page's elements keep their own
      // cursors everywhere but on the edges.
      edgeSheet = new CSSStyleSheet();
      edgeSheet.replaceSync(Object.keys(edgeCursors).map(function (name) {
        var on = 'html[data-velko-resize-edge="' + name + '"]';
        return on + ', ' + on + ' * { cursor: ' + edgeCursors[name] + ' !important; }';
      }).join('\n'));
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([edgeSheet]);
    }
    shownEdge = edge;
    if (edge) document.documentElement.setAttribute('data-velko-resize-edge', edge);
    else document.documentElement.removeAttribute('data-velko-resize-edge');
  };
  window.addEventListener('mousemove', function (event) {
    // A press that began inside (a slider dragged to the border) keeps its own pointer.
    if (event.buttons === 0) showEdge(edgeAt(event.clientX, event.clientY));
  }, true);
  document.addEventListener('mouseout', function (event) { if (!event.relatedTarget) showEdge(''); }, true);
  window.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;
    // Only a real press starts a resize: a page's own synthetic press (a kit closing its popups with a
    // mousedown at 0, 0) lands in the corner and would be swallowed.
    var edge = event.isTrusted ? edgeAt(event.clientX, event.clientY) : '';
    if (edge) {
      event.preventDefault();
      event.stopPropagation();
      call('shell', 'window.start_dragging', { edge: edge }).catch(function () {});
      return;
    }
    if (event.detail > 1 || !dragRegion(event.target)) return;
    call('shell', 'window.start_dragging', {}).catch(function () {});
  }, true);
)JS";

}  // namespace

QString bridge_script(const std::string& page_config_json) {
    QFile channel_script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channel_code;
    if (channel_script.open(QIODevice::ReadOnly)) channel_code = QString::fromUtf8(channel_script.readAll());
    return QStringLiteral("(function () {\n  if (location.protocol !== '%1:' || window.__velko) return;\n")
               .arg(QString::fromLatin1(app_scheme)) +
           QStringLiteral("  var pageConfig = ") + QString::fromStdString(page_config_json) + QStringLiteral(";\n") +
           channel_code + QString::fromUtf8(bridge_body) + QStringLiteral("\n})();\n");
}

}  // namespace velko::platform::qt
