// contact_sheet.cpp — index.html: every page of the proof in reading order.
#include <cstdio>
#include <fstream>
#include <set>

#include "tools/proof/proof.h"

namespace {

// Writes the proof as one HTML page: totals first, then the run's problems, the missing files, and
// the pages under a heading for their script. Names, notes and command texts pass through this
// escaping, which covers both kinds of quote so that the result can also stand in an attribute.
// anchor ties the list of missing files to the page figures, and write_page calls write_event for
// each command of its page. Failure is reported when the file cannot be opened, or once at the end
// for all the writing.
std::string html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string at_text(const TextPos& at) { return std::to_string(at.line) + ":" + std::to_string(at.column); }

std::string duration(double seconds) {
    char text[32];
    // Rounded before the form is chosen, so the seconds never read 60: 59.6 becomes "1 min 00 s"
    // and 119.7 becomes "2 min 00 s", while 59.4 stays "59.4 s".
    const int whole = int(seconds + 0.5);
    if (whole >= 60) std::snprintf(text, sizeof text, "%d min %02d s", whole / 60, whole % 60);
    else std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string anchor(const ProofPage& page) {
    std::string name = page.picture;
    // Drops the extension: "a-p001.png" gives "a-p001". Without a dot rfind returns npos and the
    // whole name is kept. The figure's id and the links to it both come from here, so they match
    // as long as picture names differ.
    return name.substr(0, name.rfind('.'));
}

// The result is already escaped; passing it through html again would turn "&amp;" into
// "&amp;amp;".
std::string page_title(const ProofPage& page) {
    return html(page.script) + ", page " + std::to_string(page.number);
}

const char style[] =
    "body{font-family:sans-serif;margin:1.5em;background:#f4f4f4;color:#222}"
    "h2{margin-top:2em;border-bottom:1px solid #999}"
    "figure{display:inline-block;vertical-align:top;width:400px;margin:0 1em 1em 0;background:#fff;"
    "padding:.6em;border:1px solid #ccc}"
    "figure img{width:100%;height:auto;display:block}"
    "figcaption{font-size:.85em;margin-top:.4em}"
    "figcaption ul{margin:.3em 0;padding-left:1.2em}"
    ".missing{color:#b00;font-weight:bold}"
    ".note{color:#555;font-style:italic}"
    "code{font-size:1em}";

void write_event(std::ofstream& out, const ProofEvent& e) {
    out << "<li" << (e.missing ? " class=\"missing\"" : "") << ">" << at_text(e.at) << " <code>" << html(e.text)
        << "</code> " << html(e.meaning);
    // Said in words as well as by the class, so it does not depend on colour alone.
    if (e.missing) out << " (missing)";
    if (!e.movie.empty()) out << " <a href=\"" << html(e.movie) << "\">frames</a>";
    out << "</li>\n";
}

void write_page(std::ofstream& out, const ProofPage& page) {
    // The picture's name is used as the link unchanged, so a relative one is resolved from the
    // folder of index.html.
    out << "<figure id=\"" << html(anchor(page)) << "\"><a href=\"" << html(page.picture) << "\"><img src=\""
        << html(page.picture) << "\" alt=\"" << page_title(page) << "\" loading=\"lazy\"></a>\n<figcaption><b>"
        << page_title(page) << "</b><br>begins at " << html(page.first_script) << ":" << at_text(page.first_at)
        << "<br>" << duration(page.seconds()) << " (" << page.presents << " presents at 60 Hz, "
        << duration(double(page.waited_ms) / 1000.0) << " of waits)\n";
    if (!page.events.empty()) {
        out << "<ul>\n";
        for (const ProofEvent& e : page.events) write_event(out, e);
        out << "</ul>\n";
    }
    for (const std::string& note : page.notes) out << "<div class=\"note\">" << html(note) << "</div>\n";
    out << "</figcaption></figure>\n";
}

}  // namespace

bool write_contact_sheet(const ProofResult& result, const ProofOptions& options, const std::string& game_name) {
    const std::string path = options.out_dir + "/index.html";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    double total = 0;
    std::set<std::string> scripts;
    // A pass of its own, because the totals stand in the opening paragraph, ahead of the pages.
    // The set counts a script once however many pages it has.
    for (const ProofPage& page : result.pages) {
        total += page.seconds();
        scripts.insert(page.script);
    }
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Proof of " << html(game_name)
        << "</title>\n<style>" << style << "</style></head><body>\n<h1>Proof of " << html(game_name) << "</h1>\n<p>"
        << result.pages.size() << " pages in " << scripts.size() << " script" << (scripts.size() == 1 ? "" : "s")
        << ", about " << duration(total)
        << " at the normal text speed: each page from the click before it until it waits, with its presents at "
           "60 Hz and its timed waits (pauses, transitions, sounds), without the time the reader takes to read.</p>\n";
    if (!result.problems.empty()) {
        out << "<h2>The proof is not whole</h2>\n<ul>\n";
        for (const std::string& p : result.problems) out << "<li class=\"missing\">" << html(p) << "</li>\n";
        out << "</ul>\n";
    }
    // Gathered first, so that the heading is written only when something is missing.
    std::string missing;
    for (const ProofPage& page : result.pages) {
        for (const ProofEvent& e : page.events) {
            if (!e.missing) continue;
            missing += "<li class=\"missing\"><a href=\"#" + html(anchor(page)) + "\">" + page_title(page) + "</a>, " +
                       html(e.script) + ":" + at_text(e.at) + " <code>" + html(e.text) + "</code> " + html(e.meaning) +
                       "</li>\n";
        }
    }
    if (!missing.empty()) out << "<h2>Missing files</h2>\n<ul>\n" << missing << "</ul>\n";
    std::string script;
    for (const ProofPage& page : result.pages) {
        // A heading starts whenever the script differs from the previous page's: pages of a, a, b
        // give two. A script that comes back later gets a second heading, though the total above
        // counts it once.
        if (page.script != script) {
            if (!script.empty()) out << "</div>\n";
            script = page.script;
            out << "<h2>" << html(script) << "</h2>\n<div class=\"sheet\">\n";
        }
        write_page(out, page);
    }
    // Closes the last group; the loop closes a group only when the next one begins.
    if (!script.empty()) out << "</div>\n";
    out << "</body></html>\n";
    // Closing flushes what is still buffered, so a full disk may show only here; the stream's
    // state is therefore read afterwards.
    out.close();
    return !out.fail();
}
