// Built once per layer with every object of that layer's library linked in
// and nothing above it: the program links only when no object of the layer
// needs a symbol from a layer above.
int main()
{
    return 0;
}
