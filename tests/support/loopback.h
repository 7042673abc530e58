// A TCP listener on 127.0.0.1 at a port the kernel picks, for tests that play a board or a caller.
#pragma once

// The listening socket (close-on-exec, backlog 1), its port in *port; -1 when any step fails.
int ListenOnLoopback(int* port);
