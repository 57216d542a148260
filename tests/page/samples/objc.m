// A small class
#import <Foundation/Foundation.h>

@interface Greeter : NSObject
- (void)greet:(NSString *)name;
@end

@implementation Greeter
- (void)greet:(NSString *)name {
    if (name != nil) {
        NSLog(@"Hello, %@", name);
    }
    return;
}
@end
