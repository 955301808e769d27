package net.fabricmc.loader.impl.launch.knot;

/** The Fabric loader's entry point as the launcher names it; here it starts the world's game. */
public final class KnotClient {
  private KnotClient() {}

  public static void main(String[] args) throws Exception {
    vesko.world.FakeGame.main(args);
  }
}
