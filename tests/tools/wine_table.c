/* A poker table as a Windows client makes one, for tests under Wine: one top-level window with the
 * given title that records the input it gets and flashes or writes a hand when told to.
 *
 *   wine_table.exe --title TITLE --log FILE --commands FILE [--hands FILE] [--borderless]
 *                  [--size WIDTHxHEIGHT]
 *
 * --borderless makes a WS_POPUP window (clients that draw their own title bar), else the window is
 * WS_OVERLAPPEDWINDOW. The client area is WIDTH x HEIGHT (default 800x550).
 *
 * Lines appended to the log file (flushed at once):
 *   ready HWND                      the window is shown
 *   button down|up left|right X Y   a mouse button, in client coordinates
 *   key down|up VK                  a key, as its virtual-key code
 *   focus in|out                    the keyboard arrives or leaves
 *   flashed                         FlashWindowEx was called
 *   hand N                          hand N was appended to the hands file
 *   filled                          a fill was drawn
 * Commands, one per line, appended to the commands file (looked at every 20 ms):
 *   flash       FlashWindowEx (caption and taskbar button, until the window comes to the front)
 *   hand        appends one hand-history line to the hands file
 *   fill X Y WIDTH HEIGHT RRGGBB
 *               fills a rectangle of the client area, kept and painted again whenever Windows asks
 *               (a lit button, say); at most 8
 *   quit        closes the window and ends
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static FILE* log_file;
static const char* commands_path;
static const char* hands_path;
static long commands_read;
static char pending[4096];
static size_t pending_length;
static int hands_written;

struct fill {
  RECT area;
  COLORREF colour;
};
static struct fill fills[8];
static int fill_count;

static void record(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(log_file, format, args);
  va_end(args);
  fputc('\n', log_file);
  fflush(log_file);
}

static void write_hand(void) {
  FILE* hands = hands_path != NULL ? fopen(hands_path, "ab") : NULL;
  if (hands == NULL) {
    record("error cannot write hands");
    return;
  }
  ++hands_written;
  fprintf(hands, "Winamax Poker - CashGame - HandId: #%d-1-1 - Holdem no limit (0.01\xe2\x82\xac/0.02\xe2\x82\xac)\r\n",
          hands_written);
  fclose(hands);
  record("hand %d", hands_written);
}

static void run(HWND window, const char* command) {
  if (strcmp(command, "flash") == 0) {
    FLASHWINFO flash = {sizeof flash, window, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
    record("flashed");
  } else if (strcmp(command, "hand") == 0) {
    write_hand();
  } else if (strncmp(command, "fill ", 5) == 0) {
    int x, y, width, height;
    unsigned colour;
    if (fill_count == (int)(sizeof fills / sizeof fills[0]) ||
        sscanf(command + 5, "%d %d %d %d %x", &x, &y, &width, &height, &colour) != 5) {
      record("error bad fill %s", command);
      return;
    }
    const RECT area = {x, y, x + width, y + height};
    fills[fill_count].area = area;
    fills[fill_count].colour = RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    ++fill_count;
    InvalidateRect(window, &area, TRUE);
    UpdateWindow(window);
    record("filled");
  } else if (strcmp(command, "quit") == 0) {
    DestroyWindow(window);
  } else if (command[0] != '\0') {
    record("error unknown command %s", command);
  }
}

/* Reads what was appended to the commands file since the last look and runs each whole line. */
static void poll_commands(HWND window) {
  FILE* commands = fopen(commands_path, "rb");
  if (commands == NULL) return;
  if (fseek(commands, commands_read, SEEK_SET) == 0) {
    size_t got;
    while (pending_length < sizeof pending - 1 &&
           (got = fread(pending + pending_length, 1, sizeof pending - 1 - pending_length, commands)) > 0) {
      pending_length += got;
      commands_read += (long)got;
    }
  }
  fclose(commands);
  char* end;
  while ((end = memchr(pending, '\n', pending_length)) != NULL) {
    *end = '\0';
    if (end > pending && end[-1] == '\r') end[-1] = '\0';
    run(window, pending);
    const size_t used = (size_t)(end - pending) + 1;
    memmove(pending, pending + used, pending_length - used);
    pending_length -= used;
  }
}

static LRESULT CALLBACK table_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const int x = (short)LOWORD(lparam);
  const int y = (short)HIWORD(lparam);
  switch (message) {
    case WM_LBUTTONDOWN: record("button down left %d %d", x, y); return 0;
    case WM_LBUTTONUP: record("button up left %d %d", x, y); return 0;
    case WM_RBUTTONDOWN: record("button down right %d %d", x, y); return 0;
    case WM_RBUTTONUP: record("button up right %d %d", x, y); return 0;
    case WM_KEYDOWN: record("key down %u", (unsigned)wparam); return 0;
    case WM_KEYUP: record("key up %u", (unsigned)wparam); return 0;
    case WM_SETFOCUS: record("focus in"); return 0;
    case WM_KILLFOCUS: record("focus out"); return 0;
    case WM_TIMER: poll_commands(window); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      for (int i = 0; i < fill_count; ++i) {
        HBRUSH brush = CreateSolidBrush(fills[i].colour);
        FillRect(dc, &fills[i].area, brush);
        DeleteObject(brush);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

int main(int argc, char** argv) {
  const char* title = "Winamax Lyon 1";
  const char* log_path = NULL;
  int borderless = 0;
  int width = 800;
  int height = 550;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log_path = argv[++i];
    } else if (strcmp(argv[i], "--commands") == 0 && i + 1 < argc) {
      commands_path = argv[++i];
    } else if (strcmp(argv[i], "--hands") == 0 && i + 1 < argc) {
      hands_path = argv[++i];
    } else if (strcmp(argv[i], "--borderless") == 0) {
      borderless = 1;
    } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else {
      fprintf(stderr, "wine_table: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (log_path == NULL || commands_path == NULL) {
    fprintf(stderr, "wine_table: --log and --commands are needed\n");
    return 2;
  }
  log_file = fopen(log_path, "ab");
  if (log_file == NULL) return 3;

  WNDCLASSA table_class = {0};
  table_class.lpfnWndProc = table_proc;
  table_class.hInstance = GetModuleHandleA(NULL);
  table_class.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  table_class.hbrBackground = CreateSolidBrush(RGB(16, 96, 48));
  table_class.lpszClassName = "SelvaniteTestTable";
  if (!RegisterClassA(&table_class)) return 4;

  const DWORD style = borderless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowExA(0, table_class.lpszClassName, title, style, 40, 40, frame.right - frame.left,
                                frame.bottom - frame.top, NULL, NULL, table_class.hInstance, NULL);
  if (window == NULL) return 5;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetTimer(window, 1, 20, NULL);
  record("ready %p", (void*)window);

  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  fclose(log_file);
  return 0;
}
