// For the Windows end-to-end test: runs a program in this console and writes to two files what
// the console's state (its input and output modes, code pages and cursor) was before and after it,
// as stty -g tells a terminal's; exits with the program's exit code. It lets Ctrl-C and
// Ctrl-Break pass by, to the program alone.
//
//     console_state <before file> <after file> <program>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool noteState(const char* path) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD inputMode = 0, outputMode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    const bool known = GetConsoleMode(input, &inputMode) && GetConsoleMode(output, &outputMode) &&
                       GetConsoleCursorInfo(output, &cursor);
    CloseHandle(input);
    CloseHandle(output);
    std::FILE* file = std::fopen(path, "w");
    if (!known || file == nullptr) return false;
    std::fprintf(file, "input mode %lx, output mode %lx, code pages %u/%u, cursor %s of size %lu\n", inputMode,
                 outputMode, GetConsoleCP(), GetConsoleOutputCP(), cursor.bVisible ? "shown" : "hidden", cursor.dwSize);
    return std::fclose(file) == 0;
}

BOOL WINAPI letPass(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: console_state <before file> <after file> <program>\n");
        return 120;
    }
    SetConsoleCtrlHandler(letPass, TRUE);
    if (!noteState(argv[1])) return 121;
    std::string command = std::string("\"") + argv[3] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 122;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (!noteState(argv[2])) return 123;
    return static_cast<int>(exitCode);
}
