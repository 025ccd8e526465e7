// A script that ends inside a ruby annotation: the ruby cells past the end of
// the loaded text draw nothing (rather than end marks as small characters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "text/text_fixture.h"

namespace {

TEST(RubyEndTest, RubyCellsPastTheLoadedScriptDrawNothing) {
    struct Case {
        std::string script;
        std::string same_as;  // a whole script that must look the same
    };
    const std::vector<Case> cases = {
        {sjis("あ{"), sjis("あ■")},
        // The one ruby cell that is there is drawn; a full-width space in
        // the second place draws nothing either.
        {sjis("あ{か"), sjis("あ{か　}■")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<std::vector<uint32_t>> looks[2];
        int i = 0;
        for (const std::string& script : {c.script, c.same_as}) {
            TextScenario scene;
            scene.start(script);
            headless_set_key(KIT_KEY_LSHIFT, true);
            ASSERT_TRUE(TextScenario::run_first_page());
            for (int handle : {text_shadow_layer, text_layer, int(KIT_BACK_BUFFER)})
                looks[i].push_back(pixels_of(handle));
            ++i;
        }
        EXPECT_TRUE(looks[0][0] == looks[1][0]) << "shadow layer";
        EXPECT_TRUE(looks[0][1] == looks[1][1]) << "text layer";
        EXPECT_TRUE(looks[0][2] == looks[1][2]) << "screen";
    }
}

}  // namespace
