// check_parts.h — the checker's parts, each adding its findings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/check/findings.h"
#include "tools/common/script_text.h"
#include "tools/common/script_walk.h"

// What the kit makes of a picture or sound file, decoded once per path.
struct MediaFacts {
    bool opens = false;
    bool decodes = false;
    int width = 0, height = 0;  // pictures
};

class MediaFiles {
public:
    MediaFacts picture(const std::string& path);
    MediaFacts sound(const std::string& path);

private:
    std::map<std::string, MediaFacts> pictures_, sounds_;
};

// Bytes, line ends, commands, ruby and the end of one script the story reaches.
void check_script(const ScriptText& script, MediaFiles& media, std::vector<Finding>& out);
// The files one command names.
void check_command_files(const ScriptText& script, int pos, const CommandInfo& command, MediaFiles& media,
                         std::vector<Finding>& out);
// The eight fixed interface pictures.
void check_fixed_pictures(MediaFiles& media, std::vector<Finding>& out);
// Scripts under data/ that are not among reached (warnings).
void check_unreached_scripts(const std::vector<std::string>& reached, std::vector<Finding>& out);

// A finding at cell pos of a script.
Finding finding_at(const ScriptText& script, int pos, Severity severity, std::string code, std::string message);
