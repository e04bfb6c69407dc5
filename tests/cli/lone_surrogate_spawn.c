/* A Windows program for the Windows tool test: runs the program named by
   its argument with the command line `info a<U+D800>.obj`, whose argument
   holds half of a surrogate pair (which no UTF-8 text, and so no shell
   under wine, can pass), and ends with its status. */
#include <windows.h>
#include <wchar.h>

int wmain(int argc, wchar_t **argv) {
    if (argc != 2) return 125;
    wchar_t line[4096];
    const wchar_t lone[] = {0xD800, 0};
    if (swprintf(line, 4096, L"\"%ls\" info a%ls.obj", argv[1], lone) < 0) return 125;
    STARTUPINFOW start = {sizeof start};
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) return 126;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
