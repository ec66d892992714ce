// The main window's client size; the window code sets it, the view reads it.
#include "graphics/clientsize.h"

int client_w = 0, client_h = 0;
int client_half_w = 0, client_half_h = 0;
int client_min = 0, client_max = 0;

void derive_client_sizes()
{
    client_half_w = client_w >> 1;
    client_half_h = client_h >> 1;
    client_min = client_w < client_h ? client_w : client_h;
    client_max = client_w < client_h ? client_h : client_w;
}
