// A dummy component library for the start-up benchmark: the component
// table lists a hundred of these, none of which a start should load.

extern "C" __attribute__((visibility("default"))) void plumeRegisterComponent()
{
}
