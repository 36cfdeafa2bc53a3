// A program whose main returns frames_never_declared as its exit status.
int main() { return frames_never_declared; }
