// command_words.cpp — the type codes and built-in operations in words.
#include "tools/proof/command_words.h"

#include <cstring>

#include "tools/common/script_text.h"

namespace {

// Puts a dispatched command into words for the proof sheet and tells whether it draws a
// transition. command_meaning chooses by the command's kind, then searches type_words by type code
// or built_in_words by operation name. Type codes are compared as terminated strings, operation
// names as exactly 8 bytes with no terminator needed. is_transition keeps its own list of names,
// so a new screen effect has to be added there as well as to the table.
struct Words {
    const char* key;
    const char* music;   // for sound type codes whose name begins "BGM_" ("" when the channel does not depend on it)
    const char* effect;  // every other name
};

const Words type_words[] = {
    {"jpg", "", "background, quick cross-fade"},
    {"jp1", "", "background, strip wipe"},
    {"jp2", "", "background, cut; frame and dimming off"},
    {"jp3", "", "background, slow cross-fade"},
    {"wav", "music", "sound effect; waits for its end"},
    {"wa2", "music, faded in", "sound effect over silenced music; waits for its end"},
    {"wa3", "", "sound effect in the background"},
    {"wa4", "", "sound effect in the background, faded in"},
    {"mp3", "music", "sound effect; waits for its end"},
    {"mp2", "music, quickly faded in", "sound effect, silent, then a fade-in"},
};

// Each key must be 8 characters long, because the search compares 8 bytes. The music column stays
// empty, as only effect is read from this table.
const Words built_in_words[] = {
    {"txtwrite", "", "halo under the text"},
    {"frame_on", "", "message frame on (from the next composition)"},
    {"frame_of", "", "message frame off (from the next composition)"},
    {"fill_blk", "", "strip wipe to black"},
    {"curtain1", "", "black curtain from the right"},
    {"white_01", "", "slow fade to white"},
    {"white_02", "", "quick fade to white"},
    {"bright_d", "", "backgrounds dimmed (from the next composition)"},
    {"bright_u", "", "backgrounds at full brightness (from the next composition)"},
    {"black_01", "", "fade to black"},
    {"black_02", "", "quick fade to black"},
    {"bgm_stop", "", "music stops"},
    {"bgm_fade", "", "music fades out"},
    {"sou_stop", "", "sound effect stops"},
    {"sou_fade", "", "sound effect fades out"},
};

bool music_name(const CommandInfo& c) { return std::memcmp(c.text.name, "BGM_", 4) == 0; }

}  // namespace

std::string command_meaning(const CommandInfo& c) {
    switch (c.kind) {
        case CommandKind::jump: return "jump to " + display_bytes(c.path);
        case CommandKind::unknown_type: return "ignored: unknown type code";
        case CommandKind::unknown_built_in: return "ignored: unknown com operation";
        case CommandKind::built_in:
            for (const Words& w : built_in_words)
                if (std::memcmp(w.key, c.text.name, 8) == 0) return w.effect;
            // Reached by a built-in operation that has no row in the table.
            return "built-in operation";
        case CommandKind::picture:
        case CommandKind::sound:
            for (const Words& w : type_words) {
                if (std::strcmp(w.key, c.text.type) != 0) continue;
                // Both conditions count: "wav" with a name beginning BGM_ reads as music, while
                // "wa3" with the same name stays a sound effect because its music column is empty.
                const bool music = *w.music != '\0' && music_name(c);
                return std::string(music ? w.music : w.effect) + ": " + display_bytes(c.path);
            }
            break;
    }
    return "";
}

bool is_transition(const CommandInfo& c) {
    // Every picture counts, even type jp2, whose words call it a cut.
    if (c.kind == CommandKind::picture) return true;
    if (c.kind != CommandKind::built_in) return false;
    const std::string name(c.text.name, 8);
    // rfind with position 0 tries only the start, so it is a prefix test that takes white_01 and
    // white_02 alike. The frame_ and bright_ operations are left out: by their words they show
    // only from the next composition.
    return name == "txtwrite" || name == "fill_blk" || name == "curtain1" || name.rfind("white_0", 0) == 0 ||
           name.rfind("black_0", 0) == 0;
}
