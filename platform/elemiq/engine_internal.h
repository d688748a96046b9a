#pragma once
// What the engine's files share: the handle table and its mutex, the limits
// outside input is kept within, and the steps that bring a component's shown
// state up to date after a change (laying a text out, encoding and fitting a
// barcode, showing the committed record). Not part of the engine's interface.
#include "platform/elemiq/component.h"
#include "platform/elemiq/elemiq.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace pellanor::elemiq {

inline constexpr double kHitTolerancePixels = 2.0;
inline constexpr double kLineHitPixels = 3.0;
inline constexpr double kMinFontPoints = 1.0;
inline constexpr double kMaxFontPoints = 1000.0;
inline constexpr double kDefaultFontPoints = 12.0;
// No label, lace or page reaches farther than this (100 m); positions and
// sizes from outside are kept within it, so frames stay finite.
inline constexpr float kFarthestMm = 100000.0f;

struct Engine {
    std::mutex mutex;
    std::unordered_map<ComponentHandle, Component> components;
    ComponentHandle nextHandle = 1;
    std::uint64_t lastRevision = 0;
};

Engine& TheEngine();

// Runs fn on the component under the engine's mutex; nothing for handle 0 or
// a handle that is not alive. The component counts as changed, unless fn
// answers false (it found nothing to do).
template <typename Fn>
void Edit(ComponentHandle handle, Fn&& fn)
{
    if (handle == 0)
        return;
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    const auto it = engine.components.find(handle);
    if (it == engine.components.end())
        return;
    Component& component = it->second;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, Component&>, bool>) {
        if (fn(component))
            component.revision = ++engine.lastRevision;
    } else {
        fn(component);
        component.revision = ++engine.lastRevision;
    }
}

template <typename Result, typename Fn>
Result Query(ComponentHandle handle, Result fallback, Fn&& fn)
{
    if (handle == 0)
        return fallback;
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    const auto it = engine.components.find(handle);
    return it == engine.components.end() ? fallback : fn(it->second);
}

// A copy to draw from, taken under the mutex.
std::optional<Component> Snapshot(ComponentHandle handle);

inline bool Finite(double value)
{
    return std::isfinite(value);
}

inline float WithinReach(float mm)
{
    return std::clamp(mm, -kFarthestMm, kFarthestMm);
}

inline bool UsableScale(double sx, double sy)
{
    return Finite(sx) && Finite(sy) && sx > 0 && sy > 0;
}

// Lays a text out again after a change of content or font; its frame keeps
// its top-left corner.
void Relayout(Component& c);
// Makes the committed record the shown state again.
void ShowRecord(Component& c);
void CommitAndShow(Component& c, const Frame& frame);
// A barcode's frame follows its symbol: as wide as its modules at the
// record's module width; 2D symbols also as high. The top-left corner stays.
void FitBarcodeFrame(Component& c);
// Encodes a barcode's content again when it or the symbology settings
// changed, and fits the frame to the symbol; a refused content leaves no
// symbol and the reason, which the component shows.
void EncodeBarcodeOf(Component& c);
// A text's size in points, kept within the sizes the engine draws; the font
// record's height is the size rounded.
void SetTextFontSize(TextAttribBlock& text, double points);

} // namespace pellanor::elemiq
