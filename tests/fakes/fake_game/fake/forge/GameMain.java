package fake.forge;

/** The main class a test's Forge profile names; runs the fake game. */
public final class GameMain {
  private GameMain() {}

  public static void main(String[] args) throws Exception {
    vesko.fakegame.FakeGame.main(args);
  }
}
