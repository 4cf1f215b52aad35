// Screen capture figures for a 1920 x 1080 desktop (run under Xvfb): the cost of each step of a frame, the
// pace and CPU time of a real capture run at 30 fps with the memory before and after, and the time of the
// capture-source listing with 50 windows open.
//
// Usage: bench_capture_bench [seconds of the capture run, default 60]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "lib/json.h"
#include "platform/capture.h"
#include "platform/shell.h"
#include "lib/base64.h"
#include "remote_capture/capture_sources.h"
#include "remote_capture/capture_state.h"
#include "remote_capture/jpeg_encoder.h"

using namespace velko;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median = 0, p99 = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))]; };
    return {at(0.5), at(0.99)};
}

double cpu_ms() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }

double resident_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Counts frames and their bytes; everything else a shell does is not needed here.
class CountingShell : public platform::Shell {
public:
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> frame_bytes{0};

    Result<void> emit(const std::string&, const JsonValue& payload) override {
        // The real shell writes the payload as text for the pages: that cost belongs to the frame.
        frame_bytes += dump_compact(payload).size();
        ++frames;
        return ok();
    }
    Result<void> build_window(const platform::WindowOptions&) override { return no(); }
    bool window_exists(const std::string&) override { return false; }
    std::vector<std::string> list_windows() override { return {}; }
    Result<void> window_show(const std::string&) override { return no(); }
    Result<void> window_hide(const std::string&) override { return no(); }
    Result<void> window_close(const std::string&) override { return no(); }
    Result<void> window_minimize(const std::string&) override { return no(); }
    Result<void> window_unminimize(const std::string&) override { return no(); }
    Result<bool> window_is_minimized(const std::string&) override { return fail("none"); }
    Result<void> window_maximize(const std::string&) override { return no(); }
    Result<void> window_focus(const std::string&) override { return no(); }
    Result<void> window_center(const std::string&) override { return no(); }
    Result<void> window_set_inner_size(const std::string&, double, double) override { return no(); }
    Result<void> window_set_min_inner_size(const std::string&, double, double) override { return no(); }
    Result<platform::LogicalSize> window_inner_size(const std::string&) override { return fail("none"); }
    Result<bool> window_is_visible(const std::string&) override { return fail("none"); }
    Result<bool> window_is_fullscreen(const std::string&) override { return fail("none"); }
    Result<void> window_set_fullscreen(const std::string&, bool) override { return no(); }
    Result<bool> window_is_always_on_top(const std::string&) override { return fail("none"); }
    Result<void> window_set_always_on_top(const std::string&, bool) override { return no(); }
    Result<void> window_run_script(const std::string&, const std::string&) override { return no(); }
    void on_window_event(const std::string&, std::function<void(platform::WindowEventKind)>) override {}
    Result<void> emit_to(const std::string&, const std::string&, const JsonValue&) override { return no(); }
    Result<platform::ListenerId> listen(const std::string&, platform::EventListener) override { return fail("none"); }
    void unlisten(platform::ListenerId) override {}
    Result<std::filesystem::path> resource_dir() override { return fail("none"); }
    Result<std::filesystem::path> app_data_dir() override { return fail("none"); }
    Result<void> allow_asset_dir(const std::filesystem::path&) override { return no(); }
    std::optional<platform::MonitorArea> primary_monitor() override { return std::nullopt; }
    std::optional<std::string> pick_folder(const std::string&, const std::optional<std::string>&) override {
        return std::nullopt;
    }
    void exit_app(int) override {}
    void run_on_ui(std::function<void()> fn, bool) override { fn(); }
    bool on_ui_thread() override { return true; }

private:
    static Result<void> no() { return fail("not in the benchmark"); }
};

// A desktop-like picture behind everything: gradients, flat panels and some busy, text-like areas, so that
// the encoder works on more than a black screen.
Window paint_backdrop(Display* display) {
    int screen = DefaultScreen(display);
    const int width = 1920, height = 1080;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t r = std::uint32_t(x * 255 / width), g = std::uint32_t(y * 255 / height), b = 0x60;
            bool panel = (x / 480 + y / 270) % 3 == 0;
            if (panel) r = 0xF0, g = 0xF0, b = 0xF0;
            bool busy = panel && (y % 18) < 12 && (x % 240) < 200;
            if (busy && random() % 3 == 0) r = g = b = std::uint32_t(random() % 128);
            pixels[std::size_t(y) * width + std::size_t(x)] = r << 16 | g << 8 | b;
        }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    Pixmap pixmap = XCreatePixmap(display, window, width, height, unsigned(DefaultDepth(display, screen)));
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                 ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), width, height, 32, 0);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    image->data = nullptr;
    XDestroyImage(image);
    XFreeGC(display, gc);
    XSetWindowBackgroundPixmap(display, window, pixmap);
    XStoreName(display, window, "backdrop");
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

void frame_steps(int count) {
    auto desktop = platform::DesktopCapture::open();
    if (!desktop) {
        std::printf("no desktop: %s\n", desktop.error().c_str());
        return;
    }
    std::vector<double> grab, encode, text, total, cpu;
    std::size_t jpeg_bytes = 0;
    for (int i = 0; i < count; ++i) {
        double cpu_start = cpu_ms();
        auto start = Clock::now();
        auto grabbed = (*desktop)->capture_primary_screen();
        grab.push_back(ms_since(start));
        if (!grabbed) {
            std::printf("screen grab failed\n");
            return;
        }
        auto step = Clock::now();
        auto jpeg = encode_scaled_jpeg(grabbed->pixels, grabbed->width, grabbed->height, 1920);
        encode.push_back(ms_since(step));
        step = Clock::now();
        JsonValue payload = {{"frame", base64_encode(*jpeg)}, {"height", 0}, {"width", 0}, {"window_id", "screen:1"}};
        std::string written = dump_compact(payload);
        text.push_back(ms_since(step));
        total.push_back(ms_since(start));
        cpu.push_back(cpu_ms() - cpu_start);
        jpeg_bytes = jpeg->size();
    }
    auto show = [](const char* name, const std::vector<double>& values) {
        auto s = spread(values);
        std::printf("  %-22s median %7.2f ms   p99 %7.2f ms\n", name, s.median, s.p99);
    };
    std::printf("Frame steps, 1920 x 1080 screen, %d frames one after another (JPEG %.0f KiB):\n", count,
                double(jpeg_bytes) / 1024.0);
    show("grab (MIT-SHM)", grab);
    show("scale + JPEG encode", encode);
    show("base64 + JSON text", text);
    show("total per frame", total);
    show("CPU time per frame", cpu);
}

void capture_run(double seconds) {
    auto shell = std::make_shared<CountingShell>();
    auto state = std::make_shared<CaptureState>();
    double rss_start = resident_mib();
    double cpu_start = cpu_ms();
    auto start = Clock::now();
    start_capture(state, shell, "screen:1", 30, "");
    // A sample once the run has settled tells growth apart from the buffers every run needs.
    double settle = std::min(5.0, seconds / 2);
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    double rss_settled = resident_mib();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - settle));
    auto stop_start = Clock::now();
    std::uint64_t frames_before_stop = shell->frames;
    double rss_end = resident_mib();
    stop_capture(*state);
    double stop_ms = ms_since(stop_start);
    double elapsed = std::chrono::duration<double>(stop_start - start).count();
    double cpu = cpu_ms() - cpu_start;
    std::uint64_t frames = shell->frames;
    std::printf("Capture run of the screen at fps 30 for %.0f s:\n", seconds);
    std::printf("  frames per second reached  %.1f (%llu frames, %.0f KiB of JSON per frame)\n",
                double(frames_before_stop) / elapsed, static_cast<unsigned long long>(frames),
                frames ? double(shell->frame_bytes) / double(frames) / 1024.0 : 0.0);
    std::printf("  CPU time per frame         %.2f ms (%.0f%% of one core)\n", frames ? cpu / double(frames) : 0.0,
                100.0 * cpu / (elapsed * 1000.0));
    std::printf("  resident memory            %.1f MiB before the start, %.1f MiB after %.0f s, %.1f MiB at the end\n",
                rss_start, rss_settled, settle, rss_end);
    std::printf("  stop_window_capture took   %.2f ms\n", stop_ms);
}

void source_listing(Display* display) {
    std::vector<Window> windows;
    for (int i = 0; i < 50; ++i) {
        int w = 320 + (i % 5) * 160, h = 240 + (i % 4) * 120;
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), (i * 37) % 1400, (i * 53) % 700,
                                            unsigned(w), unsigned(h), 0, 0, 0x203040u + std::uint32_t(i) * 0x030201u);
        std::string title = "Window " + std::to_string(i);
        XStoreName(display, window, title.c_str());
        XMapWindow(display, window);
        windows.push_back(window);
    }
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> times;
    std::size_t count = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        auto sources = enumerate_capture_sources();
        times.push_back(ms_since(start));
        count = sources ? sources->size() : 0;
    }
    auto s = spread(times);
    std::printf("get_desktop_sources with 50 windows (+ backdrop): %zu sources, median %.1f ms, worst of 5 %.1f ms\n",
                count, s.median, *std::max_element(times.begin(), times.end()));
    for (Window window : windows) XDestroyWindow(display, window);
    XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (seconds <= 0) seconds = 60.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("no X display: run under Xvfb (Xvfb :N -screen 0 1920x1080x24, DISPLAY=:N)\n");
        return 1;
    }
    paint_backdrop(display);
    frame_steps(300);
    capture_run(seconds);
    source_listing(display);
    XCloseDisplay(display);
    return 0;
}
