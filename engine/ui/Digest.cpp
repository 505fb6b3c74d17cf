/*
 * Folds the active part of a widget tree into one 64-bit number that changes when a drawn field
 * does. DrawnDigest starts a hasher and hands it to Add, which walks the tree depth first, each
 * node feeding its common fields, then those of its kind, then its children. All nodes share the
 * one running state, so the order of the calls is part of the result. A field the renderer reads
 * must be fed here too, or a change to it alone leaves the digest as it was.
 */
#include "engine/ui/Digest.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/ui/Widgets.h"

namespace ui {
namespace {

// FNV-1a over the bytes, with a word at a time for numbers: a tree of a few
// thousand nodes costs microseconds, far below a drawn frame.
class Hasher {
  public:
    void Bytes(const void* p, std::size_t n) {
        // Unsigned, so that a byte above 127 is not sign-extended into the upper bits by the XOR.
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * kPrime;
    }
    void Word(std::uint64_t v) { h_ = (h_ ^ v) * kPrime; }
    // Hashes the bit pattern, not the value: 0.0 and -0.0 compare equal yet give different
    // digests.
    void Num(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Word(bits);
    }
    void Vec(Vec2 v) {
        Num(v.x);
        Num(v.y);
    }
    void Ink(const Color& c) {
        Num(c.r);
        Num(c.g);
        Num(c.b);
        Num(c.a);
    }
    // Length first, so that two strings never run into each other.
    void Str(const std::string& s) {
        Word(s.size());
        Bytes(s.data(), s.size());
    }
    std::uint64_t value() const { return h_; }

  private:
    static constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h_ = 14695981039346656037ull;
};

void ImageFields(Hasher& h, const Image& img) {
    h.Str(img.sprite);
    h.Word(static_cast<std::uint64_t>(img.fillMethod));
    h.Num(img.fillAmount);
    h.Word(img.preserveAspect);
    h.Num(img.cornerRadius);
}

void Add(Hasher& h, const Node& n, double time) {
    // Returns before folding anything, so a hidden subtree can change freely without altering the
    // digest.
    if (!n.active()) return;
    h.Word(static_cast<std::uint64_t>(n.kind()) + 1);
    h.Vec(n.position);
    h.Vec(n.size);
    h.Vec(n.anchor);
    h.Vec(n.pivot);
    h.Vec(n.scale);
    h.Num(n.rotation);
    h.Ink(n.color);
    h.Word(n.stretch);
    // The casts below trust kind(): a class must report only a kind whose type it really is or
    // derives from.
    switch (n.kind()) {
        case Kind::Text: {
            const auto& t = static_cast<const Text&>(n);
            h.Str(t.text);
            h.Num(t.fontSize);
            h.Word(t.bold);
            h.Word(t.wrap);
            h.Word(static_cast<std::uint64_t>(t.halign));
            h.Word(static_cast<std::uint64_t>(t.valign));
            h.Num(t.outline);
            break;
        }
        case Kind::Image:
            ImageFields(h, static_cast<const Image&>(n));
            break;
        case Kind::Button: {
            const auto& b = static_cast<const Button&>(n);
            ImageFields(h, b);
            h.Word(b.interactable);
            h.Word(b.held);
            h.Num(b.pressAmount);
            break;
        }
        case Kind::TextInput: {
            const auto& in = static_cast<const TextInput&>(n);
            ImageFields(h, in);
            h.Str(in.text());
            h.Str(in.placeholder);
            h.Word(in.interactable);
            h.Word(in.focused);
            // At time 12.3 the remainder 0.3 folds 1, at 12.7 it folds 0.
            if (in.focused) h.Word(std::fmod(time, 1.0) < 0.5);
            break;
        }
        case Kind::Dropdown: {
            const auto& d = static_cast<const Dropdown&>(n);
            ImageFields(h, d);
            h.Word(static_cast<std::uint64_t>(d.value()) + 1);
            h.Word(d.interactable);
            h.Word(d.options.size());
            for (const auto& o : d.options) {
                h.Str(o.text);
                h.Str(o.sprite);
            }
            break;
        }
        case Kind::Toggle: {
            const auto& t = static_cast<const Toggle&>(n);
            ImageFields(h, t);
            h.Word(t.isOn());
            h.Word(t.interactable);
            break;
        }
        case Kind::ScrollList: {
            const auto& s = static_cast<const ScrollList&>(n);
            ImageFields(h, s);
            h.Word(static_cast<std::uint64_t>(s.layout));
            h.Vec(s.cellSize);
            h.Num(s.spacing);
            h.Num(s.scroll);
            break;
        }
        case Kind::Node:
        case Kind::Panel:
            break;
    }
    // The children between two marks: a node moved from one parent to
    // another changes the digest even where the walk order would not.
    h.Word(0xC0FFEE);
    for (const auto& child : n.children()) Add(h, *child, time);
    // For A holding B holding C, this mark for B comes after C; with B and C as siblings it comes
    // before.
    h.Word(0xC105ED);
}

}  // namespace

// Looks at the root's own flag, not its ancestors'; an inactive root yields the hasher's starting
// value.
std::uint64_t DrawnDigest(const Node& root, double time) {
    Hasher h;
    Add(h, root, time);
    return h.value();
}

}  // namespace ui
