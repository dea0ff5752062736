/*
 * Passes texts through a replaceable function pointer and fills their numbered placeholders in a
 * single pass.
 */
#include "platform/Translate.h"

#include <atomic>
#include <vector>

namespace plm {

namespace {
std::atomic<TextTranslator> installed{nullptr};
}

void SetTextTranslator(TextTranslator translator) { installed.store(translator); }

std::string TranslateText(const char* context, const char* source) {
    const TextTranslator t = installed.load();
    return t ? t(context, source) : std::string(source);
}

std::string FillText(const std::string& text, std::initializer_list<std::string> args) {
    const std::vector<std::string> list(args);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A placeholder without a matching argument stays as written: with two arguments, "%3" is
        // copied literally. Only one digit is read, so "%12" is the first argument followed by
        // "2".
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < list.size()) {
                out += list[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace plm
