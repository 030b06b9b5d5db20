// panel-host: loads the panel plug-in of the device named by VELMORA_DEVICE and drives it from its standard
// input (start, focus, relayout, quit).
#include "host/CommandReader.h"
#include "host/PanelHost.h"

int main()
{
    CommandReader::blockStopSignals();
    PanelHost host;
    return host.run();
}
