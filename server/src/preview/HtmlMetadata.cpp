#include "preview/HtmlMetadata.hpp"

#include <gumbo.h>
#include <strings.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "preview/PreviewUrl.hpp"

namespace kestrun::preview {
namespace {

constexpr std::size_t kMaxImageUrlLength = 2048;
constexpr std::size_t kMaxParsedTags = 5000;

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

}  // namespace

LinkPreview extractPreview(std::string_view html, std::string_view pageUrl) {
    std::string_view parsed = firstTags(html, kMaxParsedTags);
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
