// file_checks.cpp — the files a game's commands name, the fixed interface
// pictures and the scripts nothing reaches.
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/kit.h"
#include "tools/check/check_parts.h"

namespace {

// Checks the files a game needs besides the text of its scripts. MediaFiles loads a picture or
// sound through the kit once and remembers what came of it, for the commands and the fixed
// pictures alike. check_command_files asks its questions in order, whether the name is allowed,
// the file there, the content decodable and the size right, and stops at the first of these that
// fails. Paths are opened as they stand, so the current folder must be the game folder.
constexpr int screen_w = 800, screen_h = 600;
// A save file's path line is read back with room for this many bytes.
constexpr int save_path_bytes = 19;

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// What a fixed picture must measure.
struct SizeRule {
    // Both ends belong to the range: with 155 to 230, widths 155 and 230 fit and 154 and 231 do
    // not.
    int min_w, max_w, min_h, max_h;
    bool fits(int w, int h) const { return w >= min_w && w <= max_w && h >= min_h && h <= max_h; }
};

struct FixedPicture {
    const char* path;
    SizeRule size;
    const char* wanted;   // the rule in words
    const char* without;  // what the reader sees when it cannot be used
};

// An upper bound of 1048576 that stands for no limit in the table below.
constexpr int any = 1 << 20;

// The range decides and the words only explain, so a change to one needs the same change in the
// other. The entry {150, any, screen_h, any} takes 150x600 and 800x700 but not 149x600.
const FixedPicture fixed_pictures[] = {
    {"data/frame_nomal.png", {screen_w, screen_w, screen_h, screen_h}, "800x600",
     "every scene is shown without the message frame"},
    {"data/fademask.png", {150, any, screen_h, any}, "at least 150x600 (the strip wipe slides over its columns 1-149)",
     "the strip wipe of jp1 shows the new picture without strips"},
    {"data/fill_black.png", {150, any, screen_h, any}, "at least 150x600 (fill_blk slides over its columns 0-149)",
     "fill_blk and curtain1 draw no black"},
    {"data/system_left.png", {155, 230, screen_h, screen_h},
     "155 to 230 wide and 600 high (the menu's items reach x 155, and a click right of x 230 closes it)",
     "the side menu shows no panel, though its items still answer"},
    {"data/yes_no_dialog.png", {530, 530, 150, 150}, "530x150", "the yes/no question shows no buttons"},
    {"data/save_menu.png", {screen_w, screen_w, screen_h, screen_h}, "800x600", "the save screen shows no artwork"},
    {"data/load_menu.png", {screen_w, screen_w, screen_h, screen_h}, "800x600", "the load screen shows no artwork"},
    {"data/history.jpg", {screen_w, screen_w, screen_h, screen_h}, "800x600",
     "the history pages show no background and no buttons"},
};

Finding file_finding(const std::string& path, Severity severity, std::string code, std::string message) {
    return Finding{path, 0, 0, severity, std::move(code), std::move(message)};
}

// Words what a file failed to decode as. In check_command_files a script's opens and decodes are
// set together, so only pictures and sounds come this far.
const char* kind_name(CommandKind kind) {
    switch (kind) {
        case CommandKind::picture: return "a picture (PNG, JPEG or BMP)";
        case CommandKind::sound: return "a sound (WAV or MP3)";
        default: return "a script";
    }
}

// The save files keep the script's path on a line of their own.
void check_script_path(const ScriptText& s, int pos, const std::string& path, std::vector<Finding>& out) {
    // Stays empty while the path is fine. Length is tested first, so a path with both problems
    // gives one finding. data/000_0001.txt has 17 bytes and passes; 19 still pass and 20 do not.
    std::string problem;
    if (int(path.size()) > save_path_bytes)
        problem = "it is longer than the " + std::to_string(save_path_bytes) + " bytes a save keeps";
    else if (path.find("\r\n") != std::string::npos)
        problem = "it holds a line break, which ends the save file's line";
    if (problem.empty()) return;
    out.push_back(finding_at(s, pos, Severity::error, "script-path-save",
                             "a save file cannot hold the script path " + display_bytes(path) + ": " + problem +
                                 ", so a save made in that script would not restore"));
}

}  // namespace

// Failures are remembered like successes, so a missing or broken file named by many commands is
// tried once.
MediaFacts MediaFiles::picture(const std::string& path) {
    auto found = pictures_.find(path);
    if (found != pictures_.end()) return found->second;
    MediaFacts facts;
    facts.opens = file_exists(path.c_str());
    if (facts.opens) {
        const int image = kit_load_image(path.c_str());
        // The test for -1 keeps a failed load away from kit_image_size; a picture that loads but
        // cannot be measured counts as undecodable too.
        facts.decodes = image != -1 && kit_image_size(image, &facts.width, &facts.height) == 0;
        // Only the facts are kept, so the checker does not hold the pictures of a whole game at
        // once.
        kit_delete_image(image);
    }
    return pictures_[path] = facts;
}

// Works like picture() but with a map of its own, so a path named both as a picture and as a sound
// is tried as each.
MediaFacts MediaFiles::sound(const std::string& path) {
    auto found = sounds_.find(path);
    if (found != sounds_.end()) return found->second;
    MediaFacts facts;
    facts.opens = file_exists(path.c_str());
    if (facts.opens) {
        const int sound = kit_load_sound(path.c_str());
        facts.decodes = sound != -1;
        kit_delete_sound(sound);
    }
    return sounds_[path] = facts;
}

void check_command_files(const ScriptText& s, int pos, const CommandInfo& command, MediaFiles& media,
                         std::vector<Finding>& out) {
    const std::string shown = display_cells(s, pos, command_width);
    const std::string path(command.path);
    if (!command.path_allowed) {
        // Looks through all eight bytes of the name, which a string function would stop short of
        // at the NUL. Without a NUL the refusal is put down to '..'.
        const bool nul = std::memchr(command.text.name, 0, 8) != nullptr;
        // Placed one cell on from '[', at the first character of the name.
        out.push_back(finding_at(s, pos + 1, Severity::error, "path-refused",
                                 "\"" + shown + "\" names " + display_bytes(path) +
                                     (nul ? ", whose name holds a NUL byte" : ", which climbs out of data/ with '..'") +
                                     ": the player refuses the name"));
        return;
    }
    // Comes before the test for the file, so one jump can be told both that its path does not fit
    // a save and that its target is missing.
    if (command.kind == CommandKind::jump) check_script_path(s, pos, path, out);
    MediaFacts facts;
    if (command.kind == CommandKind::picture) facts = media.picture(path);
    else if (command.kind == CommandKind::sound) facts = media.sound(path);
    else facts.opens = facts.decodes = file_exists(path.c_str());
    if (!facts.opens) {
        out.push_back(finding_at(s, pos, Severity::error, "missing-file",
                                 shown + " names a file that does not exist: " + display_bytes(path)));
        return;
    }
    if (!facts.decodes) {
        out.push_back(finding_at(s, pos, Severity::error, "undecodable",
                                 shown + " names " + display_bytes(path) + ", which cannot be decoded as " +
                                     kind_name(command.kind)));
        return;
    }
    // A sound leaves width and height at 0, so without the test of the kind it would be reported
    // as a 0x0 background.
    if (command.kind == CommandKind::picture && (facts.width != screen_w || facts.height != screen_h)) {
        out.push_back(finding_at(s, pos, Severity::warning, "background-size",
                                 shown + " names " + display_bytes(path) + ", which is " +
                                     size_text(facts.width, facts.height) +
                                     ": a background is 800x600, drawn from the top left over what was there"));
    }
}

void check_fixed_pictures(MediaFiles& media, std::vector<Finding>& out) {
    // The branches exclude each other, so a picture gets at most one finding. They are warnings,
    // which fail a run only with --strict.
    for (const FixedPicture& p : fixed_pictures) {
        const MediaFacts facts = media.picture(p.path);
        if (!facts.opens) {
            out.push_back(file_finding(p.path, Severity::warning, "fixed-picture-missing",
                                       std::string(p.path) + " is missing: " + p.without));
        } else if (!facts.decodes) {
            out.push_back(file_finding(p.path, Severity::warning, "fixed-picture-broken",
                                       std::string(p.path) + " cannot be decoded as a picture: " + p.without));
        } else if (!p.size.fits(facts.width, facts.height)) {
            out.push_back(file_finding(p.path, Severity::warning, "fixed-picture-size",
                                       std::string(p.path) + " is " + size_text(facts.width, facts.height) +
                                           "; it should be " + p.wanted));
        }
    }
}

void check_unreached_scripts(const std::vector<std::string>& reached, std::vector<Finding>& out) {
    namespace fs = std::filesystem;
    // Both sides of the comparison go through normal_path, so a path as a command gives it and one
    // as the directory walk gives it are compared in the same form.
    std::set<std::string> known;
    for (const std::string& path : reached) known.insert(normal_path(path));
    std::error_code ec;
    std::set<std::string> scripts;  // sorted, so the order does not follow the directory's
    // The error_code forms set ec where the plain ones would throw. If data/ cannot be opened the
    // loop does not run, and no script is reported here.
    for (fs::recursive_directory_iterator it("data", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".txt")
            scripts.insert(it->path().generic_string());
    }
    for (const std::string& path : scripts) {
        if (known.count(normal_path(path))) continue;
        // Reported at 1:1, so the line opens the script at its start.
        out.push_back(Finding{path, 1, 1, Severity::warning, "unreached-script",
                              "no jump reaches this script from " + std::string(first_script_path) +
                                  ", so the player never shows it"});
    }
}
