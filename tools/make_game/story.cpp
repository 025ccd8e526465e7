// story.cpp — the demo scenario, "風鈴の鳴る町", in two scripts. Each script is
// a list of pages; a page is its commands and text (UTF-8), with "\n" where a
// column ends. The writer turns the text into Shift-JIS and "\n" into CR LF,
// and fills every page with empty columns up to the sixteenth, so each page
// ends where the story says it does.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "make_game.h"
#include "script_cells.h"

namespace make_game {

namespace {

using Pages = std::vector<std::string>;

// The first script: the journey home and the night of the letter.
const Pages FIRST = {
    // The opening: the music fades in over the black screen, then the summer
    // sky is wiped in strip by strip and dimmed under the frame. The wipe
    // moves up to its last step; a slow cross-fade would look finished for
    // seconds before the text came.
    "[BGM_0001.wa2][bg_sky01.jp1]"
    "　　　風鈴の鳴る町\n"
    "\n"
    "　八月の終わり、わたしは七年ぶりに{しお}潮見の町へ帰ることにした。\n"
    "　きっかけは、祖母から届いた一枚のはがきだった。\n"
    "『{ふう}風{りん}鈴を、取りにおいで』\n"
    "　書いてあったのは、それだけ。▲\n"
    "　消印のにじんだそのはがきを、わたしは何度も読み返した。\n",

    "[se_train.wa3]"
    "　ｶﾀﾝ、ｺﾄﾝ。\n"
    "　二両きりの電車が、海ぞいの線路をゆっくりと走っていく。\n"
    "　窓の外には、夏の雲がいくつも浮かんで、青い海の上をゆっくりと流れていた。\n"
    "　子どものころ、祖父はよく言っていた。\n"
    "「雲はな、海から生まれるんだよ」\n"
    "　本当かどうかは、今でもわからない。★\n"
    "　でも、わたしはその言葉が好きだった。\n",

    "[sou_fade.com][bg_stn01.jp1][se_bell1.wav]"
    "　駅に着いたのは、17:40。\n"
    "　ホームに降りると、鈴の音がした。\n"
    "　改札の外で、だれかが手をふっている。\n"
    "「{みお}澪！　おかえり」\n"
    "　日に焼けた顔。少し低くなった声。\n"
    "　幼なじみの{なぎ}凪だった。▲\n"
    "「……凪？　どうして、ここに」\n"
    "「おばあちゃんに頼まれたんだよ。駅まで迎えに行ってやってくれって」\n",

    "　凪は、わたしの荷物をひょいと持った。\n"
    "「重っ。何が入ってるんだ、これ」\n"
    "「本とか、いろいろ」\n"
    "「相変わらずだなあ」\n"
    "　笑う凪の横顔は、七年前とあまり変わっていなかった。\n"
    "　変わったのは、たぶんわたしのほうだ。▲\n"
    "　都会の大学に進んで、そのまま就職して――気がつけば、この町を思い出す日も少なくなっていた。\n",

    // A curtain falls; the walk along the sea.
    "[bgm_fade.com][curtain1.com][BGM_0002.mp3][bg_sea01.jpg][se_step1.wa3]"
    "　祖母の家までは、海ぞいの道を歩いて十五分ほどだ。\n"
    "　砂の混じった風が、ほおをなでていく。\n"
    "「ちょっと寄り道していこうか」\n"
    "　凪がそう言って、浜へおりる石段を指さした。\n"
    "　波の音が、少しずつ大きくなる。\n",

    "[sou_stop.com][se_wave1.mp3]"
    "　浜には、だれもいなかった。\n"
    "　白い波が寄せては返し、そのたびに砂の色が変わる。\n"
    "「覚えてる？　ここで、よく貝がらを拾ったよな」\n"
    "「うん。凪はいつも、わたしより大きいのを見つけた」\n"
    "「そうだっけ」\n"
    "「そうだよ」\n"
    "　ふたりで、少しだけ笑った。▲\n"
    "　海は、七年前と同じ色をしていた。\n",

    // A memory, like a flash of light.
    "[white_02.com][bg_sea01.jpg]"
    "　――あの夏も、こうして三人で海を見ていた。\n"
    "　祖父と、凪と、わたし。\n"
    "　祖父は、ガラスの風鈴を空にかざして言った。\n"
    "「いい音だろう。海の風で鳴る音は、ほかのどこの音ともちがうんだ」\n"
    "　小さなわたしには、その言葉の意味がよくわからなかった。●\n"
    "　祖父が亡くなったのは、その年の冬のことだ。\n",

    // Night, in grandmother's house: a hard cut to the room.
    "[bgm_stop.com][BGM_0003.wav][black_02.com][bg_room1.jp2]"
    "　その夜。\n"
    "　祖母の家の二階、わたしが子どものころに使っていた部屋。\n"
    "　窓の外には、丸い月が出ていた。\n"
    "「澪ちゃん、まだ起きとるかい」\n"
    "[se_door1.wa2]"
    "　戸を開けて、祖母が顔をのぞかせた。\n"
    "　手に、小さな木の箱を持っている。\n",

    // The frame comes back over the same room.
    "[bright_d.com][frame_on.com][bg_room1.jpg]"
    "「これをね、あんたに渡したかったんよ」\n"
    "　箱の中には、ガラスの風鈴がひとつ、白い紙に包まれて眠っていた。\n"
    "　青い金魚の絵が描かれた、あの風鈴だ。\n"
    "「おじいちゃんが、最後にこしらえたもんでね。澪ちゃんが帰ってきたら渡してくれって、ずっと言うとった」\n"
    "[se_bell1.wav]"
    "　そっと持ち上げると、ちりん、と澄んだ音がした。▲\n"
    "（おじいちゃんの音だ）\n"
    "　わたしは、そう思った。\n",

    // The letter; its text glows softly once it is read.
    "　箱の底には、一通の手紙が入っていた。\n"
    "　なつかしい、祖父の字だった。\n"
    "『{みお}澪へ\n"
    "　この風鈴は、海の風がいちばんよく鳴らす。\n"
    "　いつか、お前が迷ったときは、この町の風を聞きにおいで。\n"
    "　答えは、たいてい風の中にある。』\n"
    "[txtwrite.com]",

    "　読み終えたとき、窓の外で、どこかの家の風鈴が鳴った。\n"
    "　わたしは手紙をたたんで、胸にあてた。\n"
    "　涙が出るかと思ったけれど、不思議と、心は静かだった。\n"
    "「ありがとう、おばあちゃん」\n"
    "「礼なら、おじいちゃんに言いな」\n"
    "　祖母は笑って、部屋を出ていった。▲\n"
    "　その夜、わたしは窓辺に風鈴をつるして、眠った。\n",

    // After the last page: the music fades, the screen is wiped to black and
    // the story goes on in the second script.
    "[bgm_fade.com][fill_blk.com][000_0002.txt]",
};

// The second script: dawn at the cape.
const Pages SECOND = {
    "[bright_d.com][frame_on.com][BGM_0002.mp2][bg_dawn1.jp1]"
    "　翌朝は、夜明け前に目がさめた。\n"
    "　風鈴が、ちりん、と鳴ったような気がしたのだ。\n"
    "　窓を開けると、空の色がゆっくりと変わりはじめていた。\n"
    "　群青から、むらさきへ。むらさきから、うすい桃色へ。\n"
    "　岬の灯台が、最後の光をまわしている。▲\n"
    "「澪～、起きてるか～」\n"
    "　下から、凪の声がした。\n",

    "[se_step1.wa3]"
    "　凪に誘われて、わたしたちは岬の灯台まで歩いた。\n"
    "　風鈴は、箱に入れて持ってきた。\n"
    "「なんで風鈴なんか持ってきたんだよ」\n"
    "「なんとなく。ここで鳴らしてみたくて」\n"
    "　灯台の下の草むらには、朝つゆが光っていた。\n",

    "[se_wave2.wa4]"
    "　わたしは箱を開けて、風鈴を空にかざした。\n"
    "　波の音が、遠くなる。[sou_fade.com]\n"
    "　海からの風が吹いて――★\n"
    "[se_bell1.wav]"
    "　ちりん。\n"
    "　澄んだ音が、朝の光の中にひろがった。\n"
    "「……いい音だな」\n"
    "　凪が、ぽつりと言った。\n"
    "「うん。おじいちゃんの言ったとおりだ」\n"
    "　海の風で鳴る音は、ほかのどこの音ともちがう。▲\n"
    "　今なら、その意味が少しだけわかる気がした。\n",

    "「なあ、澪」\n"
    "　凪が、海を見たまま言った。\n"
    "「いつまで、こっちにいられるんだ」\n"
    "「……わからない」\n"
    "　本当は、月曜日には帰るつもりだった。仕事も、部屋も、向こうにある。\n"
    "　でも、風鈴の音を聞いたとき、胸の奥で何かがほどけたのだ。\n"
    "「もう少し、ここにいようかな。夏が終わるまで」\n"
    "「夏、もう終わりかけてるけどな」\n"
    "「じゃあ、秋が終わるまで」\n",

    // The morning, bright and open, without the frame.
    "[frame_of.com][white_01.com][bright_u.com][bg_sky01.jp3]"
    "　空が、すっかり明るくなっていた。\n"
    "　遠くで、一番列車の汽笛が鳴る。\n"
    "　今日も、暑くなりそうだ。\n",

    "[frame_on.com][bright_d.com][bg_sea01.jpg]"
    "　帰り道、凪は何度もあくびをした。\n"
    "「お前のせいで、早起きしちまった」\n"
    "「ごめんね。でも、きれいだったでしょ」\n"
    "「……まあな」\n"
    "　家の前まで来ると、祖母が玄関先で待っていた。\n"
    "「朝ごはん、できとるよ」\n"
    "　みそ汁のにおいがした。▲\n"
    "　わたしは、風鈴の箱をそっと抱きなおした。\n"
    "　――ただいま。\n"
    "　七年ぶりに、ちゃんとそう言えた気がした。\n",

    // Autumn: modern prose with brackets of every kind, numbers, a line of
    // French, for the typesetting mode to set (velmora --typesetting=jlreq).
    "　十月のある晩、東京の会社からメールが届いた。\n"
    "　件名：【重要】《秋の人事について》。\n"
    "「〈戻る〉か、〈残る〉か――返事は11月12日まで、か」\n"
    "　本文の下には〔自動送信〕とあり、［返信不要］とも書いてある。\n"
    "　のぞきこんだ凪が「“重要”なのに‘返信不要’かよ！？」と笑った。\n"
    "　わたしはパソコンを閉じて、窓辺の風鈴を見上げた。\n",

    "　その晩、祖母が古い絵はがきを見せてくれた。\n"
    "　裏には、きれいな字でJe ne sais pas pourquoi, mais la mer me manque.とある。\n"
    "「ええと……海が恋しい、って書いてある」と、わたしはゆっくりと読んで聞かせた。\n"
    "「えっ!?　おばあちゃん、フランス語の手紙なんかもらうの」\n"
    "　時計は22時、気温は13度。1998年の消印だった。\n"
    "　答え＝風の中・波の音。わたしは、返事を書くことにした。\n",

    "[bgm_fade.com][black_01.com]"
    "　\n\n\n\n\n\n"
    "　　　　　　風鈴の鳴る町\n"
    "\n"
    "　　　　　　　　　おわり\n",
};

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

// Fills the page in progress with empty columns up to the sixteenth.
std::string pad_page(const std::string& script) {
    auto layout = game_script::lay_out(game_script::cut_cells(script));
    if (layout.column == 0 && layout.place == 0) return "";
    std::string pad;
    for (int c = layout.column; c < game_script::COLUMNS; ++c) pad += "\r\n";
    return pad;
}

// A closing mark in the hanging place directly followed by a line break
// would leave a whole column empty; the story must not do that by accident.
void check_no_stray_empty_columns(const std::string& script, const char* name) {
    auto cells = game_script::cut_cells(script);
    auto layout = game_script::lay_out(cells);
    auto is_mark = [](const game_script::Cell& c) {
        return c == game_script::CLICK_MARK || c == game_script::NOOP_MARK || c == game_script::PAUSE_MARK;
    };
    for (const auto& p : layout.chars) {
        if (p.place != game_script::PLACES - 1) continue;
        size_t next = p.cell + 1;  // the next cell that is not a mark or a command
        while (next < cells.size() && (is_mark(cells[next]) || cells[next].lead == game_script::COMMAND_OPEN))
            next += cells[next].lead == game_script::COMMAND_OPEN ? game_script::COMMAND_CELLS : 1;
        if (next < cells.size() && cells[next] == game_script::CR_LF)
            throw std::runtime_error(std::string(name) + ": a line ends in the hanging place on page " +
                                     std::to_string(p.page + 1) + " column " + std::to_string(p.column + 1));
    }
}

std::string build(const Pages& pages, const char* name) {
    std::string script;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The script so far ends with a whole page, so its layout counts finished pages.
        int before = script.empty() ? 0 : game_script::lay_out(game_script::cut_cells(script)).pages;
        script += with_crlf(sjis(pages[i]));
        if (game_script::lay_out(game_script::cut_cells(script)).pages > before + 1)
            throw std::runtime_error(std::string(name) + ": page " + std::to_string(i + 1) + " does not fit");
        if (i + 1 < pages.size()) script += pad_page(script);
    }
    script += sjis("■");
    check_no_stray_empty_columns(script, name);
    return script;
}

void write_script(const std::filesystem::path& path, const std::string& bytes, const char* name) {
    std::ofstream(path, std::ios::binary) << bytes;
    auto layout = game_script::lay_out(game_script::cut_cells(bytes));
    std::printf("  %s (%d pages)\n", name, layout.pages);
}

}  // namespace

void make_scenario(const std::filesystem::path& data) {
    write_script(data / "000_0001.txt", build(FIRST, "000_0001.txt"), "000_0001.txt");
    write_script(data / "000_0002.txt", build(SECOND, "000_0002.txt"), "000_0002.txt");
}

}  // namespace make_game
