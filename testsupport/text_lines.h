// The lines of text of a document as pdftotext -layout reads them, and as each agent writes them
// (plain text, RTF, HTML): what the agents' tests compare, each line whole and in its order. A
// line is its text with every run of blanks made one and none at either end; blank lines are
// left out.
#pragma once

#include <cctype>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/agent_run.h"

namespace testsupport {

// Fixtures with stray tokens (characters the lexer cannot read, ']' and '>>' that no operator
// takes) before, inside and after text objects, where pdftotext reads every line: each agent
// writes the same lines in the same order.
inline constexpr const char* kStrayTokenFixtures[] = {"interp-stray-tokens.pdf",
                                                      "interp-stray-tokens-text.pdf"};

inline std::string one_spaced(const std::string& line)
{
    std::istringstream in(line);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The non-blank lines of a text, form feeds taken as line ends.
inline std::vector<std::string> text_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text + "\n") {
        if (c == '\n' || c == '\f') {
            if (const std::string l = one_spaced(line); !l.empty())
                lines.push_back(l);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// The lines pdftotext -layout -enc Latin1 reads of the document, its pages in order.
inline std::vector<std::string> pdftotext_lines(const std::string& pdf)
{
    return text_lines(
        capture("pdftotext -layout -enc Latin1 " + shell_quote(pdf) + " - 2>/dev/null"));
}

// The lines of an RTF document: the text of each paragraph (a \par, \line, \page or \sect ends
// it), without control words; the header's tables, pictures and "\*" groups left out.
inline std::vector<std::string> rtf_lines(const std::string& rtf)
{
    std::string text;
    std::vector<int> depths; // of the skipped groups open
    int depth = 0;
    auto skipped = [&] { return !depths.empty(); };
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            static const char* const kSkipped[] = {"{\\*",          "{\\fonttbl", "{\\colortbl",
                                                   "{\\stylesheet", "{\\info",    "{\\pict"};
            for (const char* s : kSkipped)
                if (!skipped() && rtf.compare(i, std::string(s).size(), s) == 0)
                    depths.push_back(depth);
            ++i;
        } else if (c == '}') {
            if (skipped() && depths.back() == depth)
                depths.pop_back();
            --depth;
            ++i;
        } else if (c == '\\' && i + 1 < rtf.size() &&
                   std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
            std::size_t j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const std::string word = rtf.substr(i + 1, j - i - 1);
            if (j < rtf.size() && rtf[j] == '-')
                ++j;
            while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j])))
                ++j;
            if (j < rtf.size() && rtf[j] == ' ')
                ++j;
            if (!skipped() && (word == "par" || word == "line" || word == "page" || word == "sect"))
                text += '\n';
            else if (!skipped() && word == "tab")
                text += ' ';
            i = j;
        } else if (c == '\\' && i + 3 < rtf.size() && rtf[i + 1] == '\'') {
            if (!skipped())
                text += static_cast<char>(std::strtol(rtf.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 4;
        } else if (c == '\\') {
            if (!skipped() && i + 1 < rtf.size())
                text += rtf[i + 1];
            i += 2;
        } else {
            if (!skipped() && c != '\r' && c != '\n')
                text += c;
            ++i;
        }
    }
    return text_lines(text);
}

// The lines of an HTML page of Lumbrel's: the text of each positioned block (its spans), the
// markup and the common entities taken out.
inline std::vector<std::string> html_lines(const std::string& html)
{
    static const std::regex block(R"re(<div class="pos"[^>]*>([\s\S]*?)</div>)re");
    static const std::regex tag("<[^>]*>");
    std::vector<std::string> lines;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), block);
         it != std::sregex_iterator(); ++it) {
        std::string text = std::regex_replace((*it)[1].str(), tag, "");
        for (const auto& [entity, ch] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                         {"&gt;", ">"},
                                         {"&quot;", "\""},
                                         {"&nbsp;", " "},
                                         {"&amp;", "&"}}) {
            for (std::size_t at = text.find(entity); at != std::string::npos;
                 at = text.find(entity, at + ch.size()))
                text.replace(at, entity.size(), ch);
        }
        if (const std::string l = one_spaced(text); !l.empty())
            lines.push_back(l);
    }
    return lines;
}

} // namespace testsupport
