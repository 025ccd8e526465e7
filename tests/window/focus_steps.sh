# focus_steps.sh — sourced by the window tests that drive the side menu and
# its screens with keys or a pad (after desktop_session.sh and fail): the
# focus mark and where it stands on each screen.

# The focus mark: a two-pixel frame just outside an item's rectangle (x1 y1
# x2 y2, right and bottom included), in (200, 214, 255) or the colour given
# (the load screen's is (255, 214, 214), FFD6D6). True when a client shot
# shows it on all four sides.
mark_at() {  # "x1 y1 x2 y2" [colour as RRGGBB]
    local x1 y1 x2 y2 mx my colours c=${2:-C8D6FF}
    read -r x1 y1 x2 y2 <<<"$1"
    mx=$(((x1 + x2) / 2)) my=$(((y1 + y2) / 2))
    client_shot "$work/mark_now.png"
    colours=$(convert "$work/mark_now.png" -format \
        "%[hex:p{$mx,$((y1 - 1))}] %[hex:p{$((x1 - 1)),$my}] %[hex:p{$((x2 + 2)),$my}] %[hex:p{$mx,$((y2 + 2))}]" info:)
    [ "$colours" = "$c $c $c $c" ]
}

# Where the mark goes: the side menu's items top to bottom (Load, Save,
# History, Hide text, Title, Quit), the slot screens' three slots, the
# dialog's answers.
menu_items=("23 96 93 126" "23 140 93 161" "23 175 144 196" "23 209 155 240" "23 415 85 442" "23 455 70 485")
menu_load=0 menu_save=1 menu_quit=5
slot_marks=("230 70 750 190" "230 230 750 350" "230 370 750 490")
answer_yes="210 315 370 350" answer_no="410 315 570 350"
save_mark=C8D6FF load_mark=FFD6D6

# True when slot 2 of a folder holds a finished save of the first script.
slot2_saved() {  # folder
    grep -q 'data/000_0001.txt' "$1/save_02.txt" 2>/dev/null &&
        [ "$(stat -c %s "$1/save02.bmp" 2>/dev/null)" = 1440054 ] &&
        [ -f "$1/save_list_02.txt" ] && [ ! -e "$1/save_02.commit" ]
}

# A new page is up when its last character before the wait is drawn and a
# place the page before had filled (and this one leaves empty) is not: the
# old page stays on the screen while the new one's transition runs.
page_with() {  # column place, then the column and place gone
    text_shown "$1" "$2" && ! text_shown "$3" "$4"
}
wait_for_page() {  # column place gone_column gone_place
    wait_until 120 "the page with a character at column $1, place $2 (none at $3, $4)" page_with "$@"
}

# The side menu is up when the panel's opaque pixels show (the last frame of
# its fade); a key or button pressed while a transition runs is not read, so
# the steps that open it ask for this, never for any change of the screen.
menu_up() { shows_opaque "$game_data/system_left.png" 0 0; }
