/* A library that calls itself the component but has only two of its entry points. */
__attribute__((visibility("default"))) int InitializeDocComponent(void)
{
    return 1;
}
__attribute__((visibility("default"))) void LoadDocTemplate(void) {}
