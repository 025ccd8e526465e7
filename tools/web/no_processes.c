/* no_processes.c — Emscripten's C library declares posix_spawnp but has no
 * definition. A page starts no programs: this one fails as a missing command
 * would, so the speech output reports once that its command cannot start and
 * the page reads on without it. */
#include <errno.h>
#include <spawn.h>

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    (void)pid, (void)file, (void)actions, (void)attr, (void)argv, (void)envp;
    return ENOSYS;
}
