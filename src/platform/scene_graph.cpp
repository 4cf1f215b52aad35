#include "platform/scene_graph.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "lib/text.h"

namespace velko::platform {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A renderer name or a variable's value never breaks the log line.
std::string one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

bool is_software_gl_renderer(std::string_view renderer) {
    static constexpr std::array<std::string_view, 6> names = {"llvmpipe", "softpipe", "swrast",
                                                              "software rasterizer", "swiftshader",
                                                              "microsoft basic render"};
    const std::string text = lower(renderer);
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return text.find(name) != std::string::npos; });
}

std::optional<SceneGraph> parse_scene_graph(std::string_view value) {
    const std::string text = lower(trimmed(value));
    if (text == "software") return SceneGraph::software;
    if (text == "gl" || text == "opengl") return SceneGraph::gl;
    return std::nullopt;
}

SceneGraphChoice choose_scene_graph(std::optional<std::string_view> forced, std::optional<std::string_view> renderer) {
    std::string ignored;
    if (forced) {
        if (auto graph = parse_scene_graph(*forced))
            return {*graph, format("{}={}", scene_graph_variable, one_line(trimmed(*forced)))};
        // An empty or unknown value decides nothing: the machine decides, and the line says it was ignored.
        if (!trimmed(*forced).empty()) ignored = format("; {}={} 无效，已忽略", scene_graph_variable, one_line(*forced));
    }
    if (!renderer) return {SceneGraph::software, "没有可用的 OpenGL 上下文" + ignored};
    const std::string name = one_line(*renderer);
    if (is_software_gl_renderer(*renderer))
        return {SceneGraph::software, format("GL_RENDERER \"{}\" 是软件光栅化{}", name, ignored)};
    return {SceneGraph::gl, format("GL_RENDERER \"{}\"{}", name, ignored)};
}

std::string scene_graph_log_line(const SceneGraphChoice& choice) {
    return format("[界面] 场景图: {} ({})", choice.graph == SceneGraph::software ? "software" : "gl", choice.reason);
}

}  // namespace velko::platform
