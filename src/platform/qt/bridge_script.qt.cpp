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
  var dragRegion = function (target) {
    for (var node = target; node && node.nodeType === 1; node = node.parentElement) {
      if (node.hasAttribute('data-velko-drag-region') || node.classList.contains('data-velko-drag-region')) return true;
    }
    return false;
  };
  window.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || event.detail > 1 || !dragRegion(event.target)) return;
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
