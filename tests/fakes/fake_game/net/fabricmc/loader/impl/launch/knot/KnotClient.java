package net.fabricmc.loader.impl.launch.knot;

/** The Fabric main class name, as the launcher starts it; runs the fake game. */
public final class KnotClient {
  private KnotClient() {}

  public static void main(String[] args) throws Exception {
    vesko.fakegame.FakeGame.main(args);
  }
}
