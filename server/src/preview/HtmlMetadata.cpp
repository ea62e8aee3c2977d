#include "preview/HtmlMetadata.hpp"

#include <gumbo.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "preview/PreviewUrl.hpp"

namespace kestrun::preview {
namespace {

constexpr std::size_t kMaxImageUrlLength = 2048;
constexpr std::size_t kMaxParsedTags = 5000;
constexpr std::size_t kMaxParsedAttributes = 4000;
constexpr std::size_t kMaxCopiedAttributes = 100'000;

struct Found {
    std::optional<std::string> ogTitle, ogDescription, ogImage, ogSiteName, title, description;
};

bool equalsIgnoringCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

const char* attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found == nullptr ? nullptr : found->value;
}

void keepFirst(std::optional<std::string>& slot, const char* value) {
    if (!slot && value != nullptr) slot = value;
}

void readMeta(const GumboElement& meta, Found& found) {
    const char* content = attribute(meta, "content");
    if (content == nullptr) return;
    // Open Graph names its keys in "property"; many pages put them in "name" instead.
    for (const char* keyAttribute : {"property", "name"}) {
        const char* key = attribute(meta, keyAttribute);
        if (key == nullptr) continue;
        if (equalsIgnoringCase(key, "og:title")) keepFirst(found.ogTitle, content);
        if (equalsIgnoringCase(key, "og:description")) keepFirst(found.ogDescription, content);
        if (equalsIgnoringCase(key, "og:image")) keepFirst(found.ogImage, content);
        if (equalsIgnoringCase(key, "og:site_name")) keepFirst(found.ogSiteName, content);
    }
    const char* name = attribute(meta, "name");
    if (name != nullptr && equalsIgnoringCase(name, "description")) keepFirst(found.description, content);
}

std::string textOf(const GumboNode* node) {
    std::string text;
    for (unsigned i = 0; i < node->v.element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(node->v.element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
            text += child->v.text.text;
        }
    }
    return text;
}

// Walks the tree with a stack of its own: a hostile page may nest elements very deeply.
Found collect(const GumboNode* root) {
    Found found;
    std::vector<const GumboNode*> pending = {root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboElement& element = node->v.element;
        if (element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            if (element.tag == GUMBO_TAG_META) readMeta(element, found);
            if (element.tag == GUMBO_TAG_TITLE && !found.title) found.title = textOf(node);
        }
        for (unsigned i = element.children.length; i > 0; --i) {
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i - 1]));
        }
    }
    return found;
}

std::optional<std::string> cleanText(const std::optional<std::string>& first,
                                     const std::optional<std::string>& second, std::size_t maxCharacters) {
    for (const auto* candidate : {&first, &second}) {
        if (!*candidate) continue;
        // Collapsed again after the cut, which may end on a blank.
        std::string text =
            collapseWhitespace(truncateCharacters(collapseWhitespace(**candidate), maxCharacters));
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

std::optional<std::string> absoluteImage(const std::optional<std::string>& reference,
                                         std::string_view pageUrl) {
    if (!reference) return std::nullopt;
    std::string trimmed = collapseWhitespace(*reference);
    if (trimmed.empty()) return std::nullopt;
    auto base = boost::urls::parse_uri(pageUrl);
    auto relative = boost::urls::parse_uri_reference(trimmed);
    if (!base || !relative) return std::nullopt;
    boost::urls::url resolved;
    if (!boost::urls::resolve(*base, *relative, resolved)) return std::nullopt;
    resolved.remove_fragment();
    if (resolved.scheme_id() != boost::urls::scheme::http &&
        resolved.scheme_id() != boost::urls::scheme::https)
        return std::nullopt;
    if (resolved.encoded_host().empty() || resolved.buffer().size() > kMaxImageUrlLength) return std::nullopt;
    return std::string(resolved.buffer());
}

bool isBlankOrControl(unsigned char ch) { return ch <= 0x20 || ch == 0x7F; }

bool isHtmlSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }

// The states of the HTML tokenizer inside a tag, from its name to its closing ">".
enum class TagState : std::uint8_t {
    Name,
    BeforeAttributeName,
    AttributeName,
    AfterAttributeName,
    BeforeAttributeValue,
    DoubleQuotedValue,
    SingleQuotedValue,
    UnquotedValue,
    AfterQuotedValue,
    SelfClosing,
    Closed,
};
constexpr std::size_t kTagStates = static_cast<std::size_t>(TagState::Closed);

struct TagStep {
    TagState next;
    bool startsAttribute;
};

// One character of a tag, as the tokenizer reads it.
TagStep stepInTag(TagState state, char ch) {
    using enum TagState;
    bool space = isHtmlSpace(ch);
    switch (state) {
        case Name:
            return {space ? BeforeAttributeName : ch == '/' ? SelfClosing : ch == '>' ? Closed : Name, false};
        case BeforeAttributeName:
        case SelfClosing:  // anything but ">" is read again as before an attribute name
            if (space) return {BeforeAttributeName, false};
            if (ch == '/') return {SelfClosing, false};
            if (ch == '>') return {Closed, false};
            return {AttributeName, true};
        case AttributeName:
            return {space       ? AfterAttributeName
                    : ch == '/' ? SelfClosing
                    : ch == '=' ? BeforeAttributeValue
                    : ch == '>' ? Closed
                                : AttributeName,
                    false};
        case AfterAttributeName:
            if (space) return {AfterAttributeName, false};
            if (ch == '/') return {SelfClosing, false};
            if (ch == '=') return {BeforeAttributeValue, false};
            if (ch == '>') return {Closed, false};
            return {AttributeName, true};
        case BeforeAttributeValue:
            return {space        ? BeforeAttributeValue
                    : ch == '"'  ? DoubleQuotedValue
                    : ch == '\'' ? SingleQuotedValue
                    : ch == '>'  ? Closed
                                 : UnquotedValue,
                    false};
        case DoubleQuotedValue:
            return {ch == '"' ? AfterQuotedValue : DoubleQuotedValue, false};
        case SingleQuotedValue:
            return {ch == '\'' ? AfterQuotedValue : SingleQuotedValue, false};
        case UnquotedValue:
            return {space ? BeforeAttributeName : ch == '>' ? Closed : UnquotedValue, false};
        case AfterQuotedValue:
            return stepInTag(BeforeAttributeName, ch);
        case Closed:
            break;
    }
    return {Closed, false};
}

struct TagStart {
    std::size_t at;          // the "<"
    bool formatting;         // a start tag of an element the parser copies when it reopens it, such as "<b"
    std::size_t attributes;  // as many as the tokenizer would read if a tag began here
};

bool isFormattingElement(std::string_view html, std::size_t name) {
    static const std::array<std::string_view, 14> kNames = {
        "a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"};
    std::string lower;
    for (std::size_t i = name; i < html.size() && lower.size() <= 6; ++i) {
        char ch = html[i];
        if (isHtmlSpace(ch) || ch == '/' || ch == '>') break;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return std::find(kNames.begin(), kNames.end(), lower) != kNames.end();
}

// Every place where a tag may begin ("<" and a letter, or "</" and a letter), wherever the tokenizer is at
// that point, with the number of attributes a tag beginning there would have. One pass from the end: for
// each tokenizer state, how many attributes are still to come from this character on.
std::vector<TagStart> possibleTags(std::string_view html) {
    std::array<std::size_t, kTagStates> afterNext{}, next{};  // for the next two characters
    std::vector<TagStart> starts;
    for (std::size_t i = html.size(); i-- > 0;) {
        std::array<std::size_t, kTagStates> here{};
        for (std::size_t state = 0; state < kTagStates; ++state) {
            TagStep step = stepInTag(static_cast<TagState>(state), html[i]);
            std::size_t rest = step.next == TagState::Closed ? 0 : next[static_cast<std::size_t>(step.next)];
            here[state] = rest + (step.startsAttribute ? 1 : 0);
        }
        if (html[i] == '<' && i + 1 < html.size()) {
            bool endTag = html[i + 1] == '/';
            std::size_t name = endTag ? i + 2 : i + 1;
            if (name < html.size() && std::isalpha(static_cast<unsigned char>(html[name]))) {
                const auto& fromName = endTag ? afterNext : next;
                starts.push_back({i, !endTag && isFormattingElement(html, name),
                                  fromName[static_cast<std::size_t>(TagState::Name)]});
            }
        }
        afterNext = next;
        next = here;
    }
    std::reverse(starts.begin(), starts.end());
    return starts;
}

// The start of the page up to its `maxTags`-th start tag. Metadata sits in the head, near the start, and
// the parser needs time growing with the square of the nesting depth, which a hostile page can drive up.
std::string_view firstTags(std::string_view html, std::size_t maxTags) {
    std::size_t tags = 0;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (at + 1 < html.size() && std::isalpha(static_cast<unsigned char>(html[at + 1])) &&
            ++tags > maxTags) {
            return html.substr(0, at);
        }
    }
    return html;
}

// The start of the page that the parser reads. Its time and memory grow faster than the page with what a
// hostile page can drive up: the nesting depth, the attributes of one element (or of the elements it
// compares), and the copies of formatting elements it makes each time it reopens them, with all their
// attributes. So the part read ends before the tag that would exceed a budget for any of these. Tags are
// counted wherever one may begin, in text and comments as well, so that no context can hide one.
std::string_view parsedPart(std::string_view html) {
    html = firstTags(html, kMaxParsedTags);
    std::size_t tags = 0, attributes = 0, formattingAttributes = 0;
    for (const TagStart& start : possibleTags(html)) {
        tags += 1;
        attributes += start.attributes;
        formattingAttributes += start.formatting ? start.attributes : 0;
        if (attributes > kMaxParsedAttributes || tags * formattingAttributes > kMaxCopiedAttributes) {
            return html.substr(0, start.at);
        }
    }
    return html;
}

}  // namespace

LinkPreview extractPreview(std::string_view html, std::string_view pageUrl) {
    std::string_view parsed = parsedPart(html);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // parse errors are of no use here and would only take memory
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&options, parsed.data(), parsed.size()),
        [](GumboOutput* tree) { gumbo_destroy_output(&kGumboDefaultOptions, tree); });
    Found found = collect(output->root);

    LinkPreview preview;
    preview.title = cleanText(found.ogTitle, found.title, kMaxTitleCharacters);
    preview.description = cleanText(found.ogDescription, found.description, kMaxDescriptionCharacters);
    preview.image = absoluteImage(found.ogImage, pageUrl);
    preview.siteName =
        cleanText(found.ogSiteName, hostOf(pageUrl), kMaxSiteNameCharacters).value_or(std::string());
    return preview;
}

std::string collapseWhitespace(std::string_view utf8) {
    std::string output;
    output.reserve(utf8.size());
    bool pendingBlank = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto ch = static_cast<unsigned char>(utf8[i]);
        bool noBreakSpace =
            ch == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xA0;
        if (isBlankOrControl(ch) || noBreakSpace) {
            pendingBlank = !output.empty();
            if (noBreakSpace) ++i;
            continue;
        }
        if (pendingBlank) output += ' ';
        pendingBlank = false;
        output += static_cast<char>(ch);
    }
    return output;
}

std::string truncateCharacters(std::string_view utf8, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        bool startsCharacter = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == maxCharacters) return std::string(utf8.substr(0, i));
    }
    return std::string(utf8);
}

}  // namespace kestrun::preview
