// Telling the service manager how the server stands, where one started it (systemd's Type=notify);
// elsewhere these do nothing.
#pragma once

// Listening, with the database open: systemd starts what waits for the board only now.
void tellServiceReady();
// Answering what is in flight, then stopping.
void tellServiceStopping();
