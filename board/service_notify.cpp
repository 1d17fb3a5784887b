// The service manager's notices, through libsystemd, which sends them to NOTIFY_SOCKET when set.
#include "board/service_notify.h"

#include <systemd/sd-daemon.h>

void tellServiceReady() { sd_notify(0, "READY=1"); }

void tellServiceStopping() { sd_notify(0, "STOPPING=1"); }
