#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One announcement of the news list.
struct News {
    int Id = 0;
    std::string Title;
    std::string Content;
};

namespace news {

// What a downloaded news document gave. `list` is absent when the document
// has no list at all; `error` is set (and `list` empty) when it could not be
// read; `skipped` counts entries left out because they were not news.
struct NewsRead {
    std::optional<std::vector<News>> list;
    std::string error;
    int skipped = 0;
};

// The bounds of what a document may hand the pop-up: more entries, or longer
// texts, than a pop-up of announcements ever shows are cut off here.
inline constexpr std::size_t kMaxItems = 100;
inline constexpr std::size_t kMaxTitleBytes = 200;
inline constexpr std::size_t kMaxContentBytes = 2000;

// Reads the text from its first "{" to the end as {"News":[{"Id":..,
// "Title":..,"Content":..}, ...]}. An entry whose Id is not a whole number
// from 0 to the largest int is left out, so no entry can make its read mark
// name any other stored preference; a title or content that is not text
// leaves its entry out too.
NewsRead ReadNewsList(std::string_view body);

// The stored preference that marks news `id` read: "newsreaded" and the
// decimal id.
std::string ReadMarkKey(int id);

// `text` for a label that shows it exactly as written: the label's markup
// tags in it are not obeyed. Control characters but the line break show as
// the replacement character, so nothing after one is hidden.
std::string Literal(std::string_view text);

// `text` cut to at most `maxBytes` at a character boundary of its UTF-8.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// `text` with at most `maxChars` characters, ending in "…" when it was cut:
// for a label that has room for that many.
std::string Shorten(std::string_view text, std::size_t maxChars);

// The height a label of `width` needs for `text` at `fontSize`, wrapped at
// spaces and line breaks, reckoned generously (wide letters, words that do
// not fill a line), so a long text is never cut short in a scrolled view.
float WrappedHeight(std::string_view text, float fontSize, float width);

}  // namespace news
