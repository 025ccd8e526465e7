# slot_steps.sh — sourced by the window tests that save and load through the
# side menu of the demo game, after they define fail, launch_game (which
# starts the player in the background) and game_data (the demo's data/):
# starting the player and finding its window, and the menu, save screen,
# load screen and dialog steps.
#
# Each step begins where the last one left the program, waiting for the
# reader. A screen of the menu is known to be up by the picture it draws last:
# the save and load screens end their fade with their own picture, the dialog
# with its own opaque pixels. The side menu's own fade ends as it has looked
# for a while, so its items are held down until the screen they open is up.

# Starts the player and finds its window: sets game_pid, wid, ox and oy.
start_game() {
    launch_game
    game_pid=$!
    pids+=($game_pid)
    use_window Velmora
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
}

# A press that moves the text on from a wait: again if the page did not move.
read_on() {
    client_shot "$work/before_read_on.png"
    press_until 400 300 10 "the text to move on" differs_from "$work/before_read_on.png"
}

# The side menu, opened from a page that waits: the pointer rests on the left
# strip until the menu's fade has begun.
open_menu() {
    client_shot "$work/before_menu.png"
    xdotool mousemove $((ox + 20)) $((oy + 300))
    wait_until 30 "the side menu to open" differs_from "$work/before_menu.png"
}

# The save and load screens are up when a band above their slots shows their
# picture exactly; the dialog when its opaque pixels do.
save_screen_up() { shows "$game_data/save_menu.png" 800 60 0 0; }
load_screen_up() { shows "$game_data/load_menu.png" 800 60 0 0; }
dialog_up() { shows_opaque "$game_data/yes_no_dialog.png" 136 225; }

# A load blacks the screen out before the saved page comes back.
screen_black() {
    client_shot "$work/black_now.png"
    [ "$(brightest "$work/black_now.png" 0 0 800 600)" = 0 ]
}

# True when slot 1 under a folder holds a finished save of the first script.
slot1_saved() {  # folder to search
    local state dir
    state=$(find "$1" -name save_01.txt 2>/dev/null | head -1)
    [ -n "$state" ] || return 1
    dir=$(dirname "$state")
    grep -q 'data/000_0001.txt' "$state" && [ "$(stat -c %s "$dir/save01.bmp" 2>/dev/null)" = 1440054 ] &&
        [ -f "$dir/save_list_01.txt" ] && [ ! -e "$dir/save_01.commit" ]
}

# From a waiting page: the menu, Save, slot 1, yes; returns on the save
# screen once slot 1's files under the folder hold the save.
save_into_slot1() {  # folder the slot files are looked for in
    open_menu
    hold_until 50 150 30 "the save screen" save_screen_up
    client_shot "$work/save_screen.png"
    hold_until 300 100 30 "the question to save into slot 1" dialog_up
    hold_until 290 330 30 "slot 1's files" slot1_saved "$1"
}

# The save screen's back button: the menu closes onto the page it was
# opened from (the screen it showed then, exactly).
leave_save_screen() {  # the page as it was before the menu
    press_until 640 550 10 "the save screen to close" differs_from "$work/save_screen.png" 800 60 0 0
    wait_until 30 "the page back as it was before the menu" shows "$1"
}

# From a waiting page: the menu, Load, slot 1, yes; returns once the screen
# has gone black for the load (the saved page comes next).
load_slot1() {
    open_menu
    hold_until 50 110 30 "the load screen" load_screen_up
    client_shot "$work/load_screen.png"
    hold_until 300 100 30 "the question to load slot 1" dialog_up
    hold_until 290 330 30 "the dialog to close" shows "$work/load_screen.png"
    xdotool mousemove $((ox + 400)) $((oy + 300))
    wait_until 60 "the screen to go black for the load" screen_black
}

# From a waiting page: the menu's Quit and yes; the program ends with status 0.
quit_game() {
    open_menu
    hold_until 40 470 30 "the question to quit" dialog_up
    hold_until 290 330 30 "the program to end" process_gone "$game_pid"
    wait_exit "$game_pid" 10
    [ "$exit_status" = 0 ] || fail "quit ended with status $exit_status"
}
