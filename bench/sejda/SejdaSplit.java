// A peer of the benchmarks: one split by Sejda, the engine of Debian's pdfsam package, run
// through its task service with PDFsam's defaults (compressed output, existing files
// overwritten, prefix "PDFsam_").
//
// usage: java -cp <classes>:<pdfsam jars> SejdaSplit outline LEVEL INPUT.pdf OUTPUT-FOLDER
//        java -cp <classes>:<pdfsam jars> SejdaSplit size KILOBYTES INPUT.pdf OUTPUT-FOLDER
// Exits 0 when the task completed, 1 when it failed, 2 on a usage error.
import java.io.File;
import java.util.concurrent.atomic.AtomicReference;

import org.sejda.core.notification.context.GlobalNotificationContext;
import org.sejda.core.service.DefaultTaskExecutionService;
import org.sejda.model.input.PdfFileSource;
import org.sejda.model.notification.EventListener;
import org.sejda.model.notification.event.TaskExecutionFailedEvent;
import org.sejda.model.output.FileOrDirectoryTaskOutput;
import org.sejda.model.output.ExistingOutputPolicy;
import org.sejda.model.parameter.SplitByOutlineLevelParameters;
import org.sejda.model.parameter.SplitBySizeParameters;
import org.sejda.model.parameter.base.MultiplePdfSourceMultipleOutputParameters;

public final class SejdaSplit {
  public static void main(String[] args) {
    if (args.length != 4) {
      System.err.println("usage: SejdaSplit outline|size VALUE INPUT.pdf OUTPUT-FOLDER");
      System.exit(2);
    }
    final long value = Long.parseLong(args[1]);
    final MultiplePdfSourceMultipleOutputParameters parameters;
    if (args[0].equals("outline")) {
      parameters = new SplitByOutlineLevelParameters((int) value);
    } else if (args[0].equals("size")) {
      parameters = new SplitBySizeParameters(value * 1024);
    } else {
      System.err.println("unknown split: " + args[0]);
      System.exit(2);
      return;
    }
    parameters.addSource(PdfFileSource.newInstanceNoPassword(new File(args[2])));
    parameters.setOutput(FileOrDirectoryTaskOutput.directory(new File(args[3])));
    parameters.setExistingOutputPolicy(ExistingOutputPolicy.OVERWRITE);
    parameters.setOutputPrefix("PDFsam_");
    parameters.setCompress(true);

    final AtomicReference<Exception> failure = new AtomicReference<>();
    GlobalNotificationContext.getContext().addListener(TaskExecutionFailedEvent.class,
        new EventListener<TaskExecutionFailedEvent>() {
          @Override
          public void onEvent(TaskExecutionFailedEvent event) {
            failure.set(event.getFailingCause());
          }
        });
    new DefaultTaskExecutionService().execute(parameters);
    if (failure.get() != null) {
      System.err.println("split failed: " + failure.get());
      System.exit(1);
    }
    System.exit(0);
  }
}
